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
        GateWriter gate(record);
        return procedureHierarchy_ != nullptr && apply(record, record.arrayRef("Procedure"), gate);
    }
    // The same with the record's "Procedure" and its gate items as the caller holds them.
    bool apply(EpisodeRecord& record, const TextList& procedures, GateWriter& gate) const;

private:
    TriggerLookup procedureTriggers_;
    const CodeList* procedureHierarchy_ = nullptr;
};

}  // namespace casemix
