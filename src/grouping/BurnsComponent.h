#pragma once
// Candidate burns HRG ("BurnHRG") in two stages: the "Core7" list that applies
// to every record, then, keyed by the first result's error code text, the
// "Core3" HRG6 list that refines it. An unspecified burn raises its entry.

#include "grouping/TriggerLookup.h"

namespace casemix {

class BurnsComponent {
public:
    bool prepare(const RuleEngine& engine, const ReferenceDatabase& database);
    // Always true; tables that are missing find nothing.
    bool apply(EpisodeRecord& record) const;

private:
    const RuleEngine* engine_ = nullptr;
    TriggerCandidates firstStage_;
    TriggerLookup secondStage_;
};

}  // namespace casemix
