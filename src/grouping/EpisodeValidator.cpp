#include "grouping/EpisodeValidator.h"

#include "rules/GroupingObserver.h"

namespace casemix {

bool EpisodeValidator::addRule(const std::string& listName, bool blankAllowed, const std::string& fieldName) {
    return addRule(listName, blankAllowed, std::string(), std::string(), std::string(), fieldName);
}

bool EpisodeValidator::addRule(const std::string& listName, bool blankAllowed, const std::string& substitute,
                               const std::string& fieldName) {
    return addRule(listName, blankAllowed, substitute, std::string(), std::string(), fieldName);
}

bool EpisodeValidator::addRule(const std::string& listName, bool blankAllowed, const std::string& substitute,
                               const std::string& reportAs, const std::string& fieldName) {
    return addRule(listName, blankAllowed, substitute, reportAs, std::string(), fieldName);
}

bool EpisodeValidator::addRule(const std::string& listName, bool blankAllowed, const std::string& substitute,
                               const std::string& reportAs, const std::string& flagField,
                               const std::string& fieldName) {
    FieldRule rule{fieldName, nullptr, blankAllowed, fieldKind(fieldName), substitute, reportAs, flagField};
    if (!listName.empty()) {
        rule.values = database_->findValidationList(listName);
        if (rule.values == nullptr) return false;
    }
    rules_.push_back(std::move(rule));
    return true;
}

bool EpisodeValidator::addRules(std::span<const PlainRule> rules) {
    bool everyRule = true;
    for (const PlainRule& rule : rules) {
        if (!addRule(rule.listName, rule.blankAllowed, rule.fieldName)) everyRule = false;
    }
    return everyRule;
}

bool EpisodeValidator::validate(EpisodeRecord& record) const { return validate(record, {}); }

bool EpisodeValidator::validate(EpisodeRecord& record, std::span<const ReadField> fields) const {
    if (record.observer != nullptr) [[unlikely]] describeChecks(record);
    bool clean = true;
    for (size_t i = 0; i < rules_.size(); ++i) {
        const FieldRule& rule = rules_[i];
        const ReadField field = i < fields.size() ? fields[i] : ReadField{};
        if (rule.kind == SingleField) {
            // The common cases, a value that passes or an allowed absence, without a call.
            std::string* value = field.value != nullptr ? field.value : record.findValue(rule.fieldName);
            const bool passed = value != nullptr ? passes(rule, *value) : rule.blankAllowed;
            if (!passed) {
                reportValue(rule, value, record);
                clean = false;
            }
        } else if (rule.kind == ArrayField) {
            TextList* elements = field.elements != nullptr ? field.elements : record.findArray(rule.fieldName);
            if (!validateArray(rule, elements, record)) clean = false;
        }
    }
    return clean;
}

// Tells the observer what each rule is about to find, before any substitute
// replaces a value; reads only, so the checks below run as they always do.
[[gnu::noinline]] void EpisodeValidator::describeChecks(const EpisodeRecord& record) const {
    for (const FieldRule& rule : rules_) {
        if (rule.kind == SingleField) {
            const std::string* value = record.findValue(rule.fieldName);
            const bool passed = value != nullptr ? passes(rule, *value) : rule.blankAllowed;
            record.observer->fieldChecked(record, rule.fieldName, -1, value, rule.values, passed);
        } else if (rule.kind == ArrayField) {
            const TextList* elements = record.findArray(rule.fieldName);
            if (elements == nullptr) {
                record.observer->fieldChecked(record, rule.fieldName, 0, nullptr, rule.values, rule.blankAllowed);
                continue;
            }
            for (size_t i = 0; i < elements->size(); ++i) {
                const std::string& element = (*elements)[i];
                const bool passed = rule.values == nullptr || (element.empty() && rule.blankAllowed) ||
                                    rule.values->contains(element);
                record.observer->fieldChecked(record, rule.fieldName, static_cast<int32_t>(i), &element,
                                              rule.values, passed);
            }
        }
    }
}

// Apart from the passing check, so that the check keeps no registers for the entries.
[[gnu::noinline]] void EpisodeValidator::reportValue(const FieldRule& rule, std::string* value,
                                                     EpisodeRecord& record) const {
    const std::string& reportedField = rule.reportAs.empty() ? rule.fieldName : rule.reportAs;
    if (value == nullptr || value->empty()) {
        if (value == nullptr) record.valueRef(rule.fieldName);
        record.addError(plainError(reportedField, std::string(), IsBlank, sectionIndex()));
        return;
    }
    record.addError(plainError(reportedField, *value, IsInvalid, sectionIndex()));
    if (!rule.substitute.empty()) *value = rule.substitute;
    // A flag already present keeps its value.
    if (!rule.flagField.empty() && record.findValue(rule.flagField) == nullptr) record.setValue(rule.flagField, "F");
}

bool EpisodeValidator::validateArray(const FieldRule& rule, TextList* elements, EpisodeRecord& record) const {
    if (elements != nullptr) return validateElements(rule, *elements, record);
    if (rule.blankAllowed) return true;
    record.arrayRef(rule.fieldName);
    record.addError(indexedError(rule.fieldName, std::string(), 0, IsBlank, sectionIndex()));
    return false;
}

bool EpisodeValidator::validateElements(const FieldRule& rule, TextList& elements, EpisodeRecord& record) const {
    if (rule.values == nullptr) return true;
    bool clean = true;
    for (size_t i = 0; i < elements.size(); ++i) {
        std::string& element = elements[i];
        if (element.empty() && rule.blankAllowed) continue;
        if (rule.values->contains(element)) continue;
        clean = false;
        record.addError(indexedError(rule.fieldName, element, static_cast<int32_t>(i), IsInvalid, sectionIndex()));
        if (!rule.substitute.empty()) element = rule.substitute;
    }
    return clean;
}

}  // namespace casemix
