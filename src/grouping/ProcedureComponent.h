#pragma once
// Chooses the dominant procedure by the "ProcHier" ranks ("DGVP") and looks
// it up among the "Core1" procedure triggers: the result is the candidate
// "ProcHRG"; invalid and poorly coded procedures raise their entries.

#include "grouping/TriggerLookup.h"

namespace casemix {

class ProcedureComponent {
public:
    bool prepare(const RuleEngine& engine, const ReferenceDatabase& database);
    // False when not ready, or when no procedure HRG was found.
    bool apply(EpisodeRecord& record) const {
        return procedureHierarchy_ != nullptr && apply(record, record.arrayRef("Procedure"));
    }
    // The same with the record's "Procedure" as the caller holds it.
    bool apply(EpisodeRecord& record, const TextList& procedures) const;

private:
    TriggerLookup procedureTriggers_;
    const CodeList* procedureHierarchy_ = nullptr;
};

}  // namespace casemix
