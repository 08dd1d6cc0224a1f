#pragma once
// Specialist palliative care of an attendance, by its treatment specialty
// ("USPC2"): listed in "UnbundledHRG" with its day count. An entry "UZ99"
// means that no palliative care HRG applies.

#include "grouping/TriggerLookup.h"

namespace casemix {

class NacPalliativeCare {
public:
    bool prepare(const RuleEngine& engine, const ReferenceDatabase& database);
    // Does nothing when not prepared.
    void apply(EpisodeRecord& attendance) const;

private:
    TriggerLookup specialtyTriggers_;
};

}  // namespace casemix
