#include "grouping/EpisodeValidator.h"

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

bool EpisodeValidator::validate(EpisodeRecord& record) const {
    bool clean = true;
    for (const FieldRule& rule : rules_) {
        bool ruleClean = true;
        if (rule.kind == SingleField)
            ruleClean = validateSingle(rule, record);
        else if (rule.kind == ArrayField)
            ruleClean = validateArray(rule, record);
        if (!ruleClean) clean = false;
    }
    return clean;
}

bool EpisodeValidator::validateSingle(const FieldRule& rule, EpisodeRecord& record) const {
    const std::string& reportedField = rule.reportAs.empty() ? rule.fieldName : rule.reportAs;
    std::string* value = record.findValue(rule.fieldName);
    if (value == nullptr || value->empty()) {
        if (rule.blankAllowed) return true;
        if (value == nullptr) record.valueRef(rule.fieldName);
        record.addError(plainError(reportedField, std::string(), IsBlank, sectionIndex()));
        return false;
    }
    if (rule.values == nullptr || rule.values->contains(*value)) return true;
    record.addError(plainError(reportedField, *value, IsInvalid, sectionIndex()));
    if (!rule.substitute.empty()) *value = rule.substitute;
    // A flag already present keeps its value.
    if (!rule.flagField.empty() && record.findValue(rule.flagField) == nullptr) record.setValue(rule.flagField, "F");
    return false;
}

bool EpisodeValidator::validateArray(const FieldRule& rule, EpisodeRecord& record) const {
    TextList* elements = record.findArray(rule.fieldName);
    if (elements == nullptr) {
        if (rule.blankAllowed) return true;
        record.arrayRef(rule.fieldName);
        record.addError(indexedError(rule.fieldName, std::string(), 0, IsBlank, sectionIndex()));
        return false;
    }
    if (rule.values == nullptr) return true;
    bool clean = true;
    for (size_t i = 0; i < elements->size(); ++i) {
        std::string& element = (*elements)[i];
        if (element.empty() && rule.blankAllowed) continue;
        if (rule.values->contains(element)) continue;
        clean = false;
        record.addError(indexedError(rule.fieldName, element, static_cast<int32_t>(i), IsInvalid, sectionIndex()));
        if (!rule.substitute.empty()) element = rule.substitute;
    }
    return clean;
}

}  // namespace casemix
