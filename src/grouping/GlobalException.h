#pragma once
// Candidate exception HRG ("ExceptHRG") from the "Core5" list that applies to
// every record; an exception HRG of chapter U is reported as a message.

#include "grouping/TriggerLookup.h"

namespace casemix {

class GlobalException {
public:
    bool prepare(const RuleEngine& engine, const ReferenceDatabase& database);
    // False when not prepared.
    bool apply(EpisodeRecord& record) const;

private:
    const RuleEngine* engine_ = nullptr;
    TriggerCandidates exceptions_;
};

}  // namespace casemix
