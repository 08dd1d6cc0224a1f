#include "apc/SpellValidator.h"

#include <array>
#include <memory_resource>
#include <string_view>
#include <unordered_set>

#include <boost/container/small_vector.hpp>

#include "records/CodeHash.h"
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
    // The ids seen so far live on the stack for a spell of up to about a
    // hundred episodes, instead of a heap node each.
    alignas(std::max_align_t) char idRoom[4096];
    std::pmr::monotonic_buffer_resource idMemory(idRoom, sizeof idRoom);
    std::pmr::unordered_set<std::string_view, CodeHash> seenIds(&idMemory);
    seenIds.reserve(episodes.size());
    std::vector<bool> inconsistencyReported(consistencyFields_.size(), false);
    bool fallReported = false, riseReported = false, idReported = false;

    // An episode's items read as the current one serve again as the previous one.
    struct Items {
        boost::container::small_vector<const std::string*, 8> consistency;
        const std::string* age = nullptr;
        const std::string* id = nullptr;
    };
    const auto itemsOf = [this](const EpisodeRecord& episode, Items& items) {
        items.consistency.clear();
        for (const std::string& field : consistencyFields_) items.consistency.push_back(episode.findValue(field));
        items.age = episode.findValue("Age");
        items.id = episode.findValue("Id");
    };
    std::array<Items, 2> items;  // episode i's in items[i % 2]
    itemsOf(episodes.front(), items[0]);
    if (items[0].id) seenIds.insert(*items[0].id);

    for (size_t i = 1; i < episodes.size(); ++i) {
        const EpisodeRecord& previous = episodes[i - 1];
        const Items& before = items[(i - 1) % 2];
        Items& now = items[i % 2];
        itemsOf(episodes[i], now);
        for (size_t f = 0; f < consistencyFields_.size(); ++f) {
            if (before.consistency[f] && now.consistency[f] && *before.consistency[f] == *now.consistency[f]) continue;
            result = false;
            if (!inconsistencyReported[f]) {
                spell.addError(plainError(consistencyFields_[f], "", InconsistentInSpell, EpisodeSection));
                inconsistencyReported[f] = true;
            }
        }

        if (!before.age || !now.age) {
            spell.addError(messageError("Age", "Age must be present in every episode"));
            return false;
        }
        const int32_t a = leadingWholeNumber(*before.age);
        const int32_t b = leadingWholeNumber(*now.age);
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

        if (before.id && now.id) {
            if (!seenIds.insert(*now.id).second) {
                result = false;
                if (!idReported) spell.addError(plainError("Id", "", NotUniqueInSpell, EpisodeSection));
                idReported = true;
            }
        }
    }
    return true;
}

}  // namespace casemix
