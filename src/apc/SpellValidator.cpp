#include "apc/SpellValidator.h"

#include <string_view>

#include <boost/unordered_set.hpp>

#include "records/Numbers.h"

namespace casemix {
namespace {

// A previous episode of d days allows the age to rise by (d + 365) / 365
// years: one for under a year, two for one to two years, and so on.
// Both sides are worked out wide and clamped only then, so a saturated day
// count still allows its full rise.
bool risesMoreThanExpected(int32_t previousAge, int32_t age, int32_t previousDays) {
    const int32_t rise = clamp32(int64_t{age} - previousAge);
    const int32_t allowed = clamp32((int64_t{previousDays} + 365) / 365);
    return rise > allowed;
}

}  // namespace

bool SpellValidator::validate(SpellRecord& spell) const {
    bool result = true;
    const std::vector<EpisodeRecord>& episodes = spell.episodes;
    if (episodes.empty() || episodes.size() > kMaxEpisodes) {
        spell.addError(plainError("", "", SpellExceedsEpisodes, EpisodeSection));
        result = false;
    }
    // A spell of one episode has no pair to compare, nor anything to set up for one.
    if (episodes.size() > 1 && !compareConsecutiveEpisodes(spell, result)) return false;

    const bool rulesPassed = EpisodeValidator::validate(spell);
    return result && rulesPassed;
}

bool SpellValidator::compareConsecutiveEpisodes(SpellRecord& spell, bool& result) const {
    const std::vector<EpisodeRecord>& episodes = spell.episodes;
    boost::unordered_set<std::string_view> seenIds;
    if (const std::string* id = episodes.front().findValue("Id")) seenIds.insert(*id);
    std::vector<bool> inconsistencyReported(consistencyFields_.size(), false);
    bool fallReported = false, riseReported = false, idReported = false;

    for (size_t i = 1; i < episodes.size(); ++i) {
        const EpisodeRecord& previous = episodes[i - 1];
        const EpisodeRecord& current = episodes[i];
        for (size_t f = 0; f < consistencyFields_.size(); ++f) {
            const std::string* before = previous.findValue(consistencyFields_[f]);
            const std::string* now = current.findValue(consistencyFields_[f]);
            if (before && now && *before == *now) continue;
            result = false;
            if (!inconsistencyReported[f]) {
                spell.addError(plainError(consistencyFields_[f], "", InconsistentInSpell, EpisodeSection));
                inconsistencyReported[f] = true;
            }
        }

        const std::string* previousAge = previous.findValue("Age");
        const std::string* age = current.findValue("Age");
        if (!previousAge || !age) {
            spell.addError(messageError("Age", "Age must be present in every episode"));
            return false;
        }
        const int32_t a = leadingWholeNumber(*previousAge);
        const int32_t b = leadingWholeNumber(*age);
        const std::string* previousDays = previous.findValue("EpiDurValue");
        const int32_t d = previousDays ? leadingWholeNumber(*previousDays) : 0;
        if (b < a) {
            result = false;
            if (!fallReported) spell.addError(plainError("Age", "", FallsInSpell, EpisodeSection));
            fallReported = true;
        }
        if (risesMoreThanExpected(a, b, d)) {
            result = false;
            if (!riseReported) spell.addError(plainError("Age", "", RisesMoreThanExpected, EpisodeSection));
            riseReported = true;
        }

        const std::string* previousId = previous.findValue("Id");
        const std::string* id = current.findValue("Id");
        if (previousId && id) {
            if (!seenIds.insert(*id).second) {
                result = false;
                if (!idReported) spell.addError(plainError("Id", "", NotUniqueInSpell, EpisodeSection));
                idReported = true;
            }
        }
    }
    return true;
}

}  // namespace casemix
