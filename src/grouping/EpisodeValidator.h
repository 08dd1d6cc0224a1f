#pragma once
// Table-driven checks of a record's fields: presence, blankness, membership
// of a validation list, substitutes and flags. Every rule is applied; each
// fault becomes an error entry.

#include <cstdint>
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

    // True when no rule found a fault.
    bool validate(EpisodeRecord& record) const;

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
    bool validateSingle(const FieldRule& rule, EpisodeRecord& record) const;
    bool validateArray(const FieldRule& rule, EpisodeRecord& record) const;

    const ReferenceDatabase* database_;
    std::vector<FieldRule> rules_;
};

}  // namespace casemix
