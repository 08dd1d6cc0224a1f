#pragma once
// The programme budgeting category ("PBC") of the primary diagnosis, from the
// "PBC1" diagnosis triggers; "PBC02U1" when none applies. A record that
// already holds "PBC" keeps it.

#include "grouping/TriggerLookup.h"

namespace casemix {

class ProgrammeBudgetingCategory {
public:
    bool prepare(const RuleEngine& engine, const ReferenceDatabase& database);
    // From the first diagnosis; false when there is none or not prepared.
    bool apply(EpisodeRecord& record) const { return apply(record, record.arrayRef("Diagnosis")); }
    // The same with the record's "Diagnosis" as the caller holds it.
    bool apply(EpisodeRecord& record, const TextList& diagnoses) const;
    // From the spell's "PDiag"; false when it is empty or not prepared.
    bool applyToSpell(EpisodeRecord& spell) const;

private:
    bool addCategory(EpisodeRecord& record, const std::string& diagnosis) const;

    TriggerLookup diagnosisTriggers_;
};

}  // namespace casemix
