#pragma once
// Candidate trauma HRG ("TraumaHRG"): the primary diagnosis among the "Core4"
// diagnosis triggers, refined by the dominant trauma procedure ("MTPH" ranks,
// "DomTraumaProcedure") among the "Core4" procedure triggers.

#include "grouping/TriggerLookup.h"

namespace casemix {

class TraumaComponent {
public:
    bool prepare(const RuleEngine& engine, const ReferenceDatabase& database);
    // False when the record has no diagnosis. Tables that are missing find nothing.
    bool apply(EpisodeRecord& record) const;
    // The same with the record's "Diagnosis", "Procedure" and gate items as the caller holds them.
    bool apply(EpisodeRecord& record, const TextList& diagnoses, const TextList& procedures, GateWriter& gate) const;

private:
    // The primary diagnosis's trauma entry, written as "TraumaHRG"; nullptr when none.
    const TriggerEntry* matchDiagnosis(EpisodeRecord& record, const TextList& diagnoses, GateWriter& gate) const;
    // After a diagnosis entry: the dominant trauma procedure's refinement.
    bool refine(EpisodeRecord& record, const TextList& procedures, GateWriter& gate) const;

    TriggerLookup diagnosisTriggers_;
    TriggerLookup procedureTriggers_;
    const CodeList* traumaProcedureHierarchy_ = nullptr;
};

}  // namespace casemix
