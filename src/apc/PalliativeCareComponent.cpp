#include "apc/PalliativeCareComponent.h"

#include "grouping/UnbundlingMatch.h"

namespace casemix {
namespace {

// An entry of this HRG says that no palliative care HRG applies.
constexpr const char* kNoPalliativeCare = "UZ99";

}  // namespace

bool PalliativeCareComponent::prepare(const RuleEngine& engine, const ReferenceDatabase& database) {
    const bool specialty = specialty_.prepare(engine, database, "USPC1", "TRETSPEF");
    const bool fallback = fallback_.prepare(engine, database, "USPC3", "SPC");
    generalList_ = fallback_.find("SPC3");
    return specialty && fallback;
}

bool PalliativeCareComponent::apply(EpisodeRecord& episode, const std::string* specialty) const {
    if (!specialty_.prepared() || !fallback_.prepared()) return false;
    TriggerMatch match;
    const TriggerEntry* entry =
        specialty_.match(episode, specialty != nullptr ? *specialty : episode.valueRef("TRETSPEF"), false, match);
    // A specialty entry "UZ99" settles it: the general list is not consulted.
    if (!entry) entry = fallback_.match(episode, generalList_, false, match);
    applyPalliativeCareMatch(episode, entry);
    return true;
}

}  // namespace casemix
