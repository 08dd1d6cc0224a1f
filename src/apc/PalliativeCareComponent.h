#pragma once
// Specialist palliative care: an unbundled HRG with its day count, chosen by
// the treatment specialty or else by the general "SPC3" list.

#include "grouping/TriggerLookup.h"

namespace casemix {

class PalliativeCareComponent {
public:
    // False when the "USPC1" specialty triggers or the "USPC3" list are missing.
    bool prepare(const RuleEngine& engine, const ReferenceDatabase& database);

    // False only when not prepared.
    bool apply(EpisodeRecord& episode) const { return apply(episode, nullptr); }
    // The same with the episode's "TRETSPEF", unless nullptr, as the caller holds it.
    bool apply(EpisodeRecord& episode, const std::string* specialty) const;

private:
    TriggerLookup specialty_;
    TriggerLookup fallback_;
    TriggerCandidates generalList_;  // the fallback's "SPC3" groups
};

}  // namespace casemix
