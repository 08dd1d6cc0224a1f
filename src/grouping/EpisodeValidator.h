#pragma once
// Table-driven checks of a record's fields: presence, blankness, membership
// of a validation list, substitutes and flags. Every rule is applied; each
// fault becomes an error entry.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "records/FieldCatalogue.h"
#include "records/Records.h"
#include "reference/ReferenceDatabase.h"

namespace casemix {

class EpisodeValidator {
public:
    explicit EpisodeValidator(const ReferenceDatabase& database) : database_(&database) {}
    virtual ~EpisodeValidator() = default;
    // The section every entry of this validator carries.
    virtual int32_t sectionIndex() const { return EpisodeSection; }

    // False (and no rule) when a non-empty list name is not a validation list.
    bool addRule(const std::string& listName, bool blankAllowed, const std::string& fieldName);
    bool addRule(const std::string& listName, bool blankAllowed, const std::string& substitute,
                 const std::string& fieldName);
    bool addRule(const std::string& listName, bool blankAllowed, const std::string& substitute,
                 const std::string& reportAs, const std::string& fieldName);
    bool addRule(const std::string& listName, bool blankAllowed, const std::string& substitute,
                 const std::string& reportAs, const std::string& flagField, const std::string& fieldName);

    // One rule of the plain form: a list, whether a blank passes, the field.
    struct PlainRule {
        const char* listName;
        bool blankAllowed;
        const char* fieldName;
    };
    // Adds every rule in order; false when any list is missing (its rule is
    // not added, the others are).
    bool addRules(std::span<const PlainRule> rules);

    // True when no rule found a fault.
    bool validate(EpisodeRecord& record) const;

    // A rule's field that the caller has already read from the record: the
    // rule checks it without looking it up again. A rule whose member for
    // its kind of field is null reads the field itself.
    struct ReadField {
        std::string* value = nullptr;
        TextList* elements = nullptr;
    };
    // The same as validate, where fields[i] is the field of the i-th rule
    // added (rules past the end read their own); only for a validator to
    // which every rule was added, so that the positions match.
    bool validate(EpisodeRecord& record, std::span<const ReadField> fields) const;

private:
    struct FieldRule {
        std::string fieldName;
        const ValidationList* values = nullptr;
        bool blankAllowed = false;
        FieldKind kind = NotRegistered;
        std::string substitute;
        std::string reportAs;
        std::string flagField;
    };
    // Whether a present value needs no entry under the rule.
    static bool passes(const FieldRule& rule, const std::string& value) {
        return value.empty() ? rule.blankAllowed : rule.values == nullptr || rule.values->contains(value);
    }
    void describeChecks(const EpisodeRecord& record) const;
    // Adds the entries of a value, absent (nullptr) or present, that failed its rule.
    void reportValue(const FieldRule& rule, std::string* value, EpisodeRecord& record) const;
    // Checks an array, absent (nullptr) or present.
    bool validateArray(const FieldRule& rule, TextList* elements, EpisodeRecord& record) const;
    bool validateElements(const FieldRule& rule, TextList& elements, EpisodeRecord& record) const;

    const ReferenceDatabase* database_;
    std::vector<FieldRule> rules_;
};

}  // namespace casemix
