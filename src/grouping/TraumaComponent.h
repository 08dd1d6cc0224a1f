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

private:
    TriggerLookup diagnosisTriggers_;
    TriggerLookup procedureTriggers_;
    const CodeList* traumaProcedureHierarchy_ = nullptr;
};

}  // namespace casemix
