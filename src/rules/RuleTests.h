#pragma once
// The tests of the ten rule types. Each answers one rule against one record
// and never changes the record: items are looked up without being created,
// and a missing item fails the rule.

#include <algorithm>
#include <string_view>

#include "records/Records.h"
#include "reference/ListMemberships.h"
#include "rules/ApproachOrSiteCodes.h"
#include "reference/Rule.h"

namespace casemix {

// The record's items that the rules of one match read, each found once:
// the record does not change while a trigger list is matched, and its rules
// read the same few items over and over. A rule not numbered with its item
// finds it in the record every time.
class RuleItems {
public:
    RuleItems() {}  // NOLINT: a slot is read only once its bit is set

    // Inline, as every rule asks for its item and nearly all find it kept;
    // finding it in the record the first time goes out of line.
    const std::string* value(const EpisodeRecord& record, const Rule& rule) {
        return isKept(valuesFound_, rule.item) ? values_[rule.item] : findValue(record, rule);
    }
    const TextList* array(const EpisodeRecord& record, const Rule& rule) {
        return isKept(arraysFound_, rule.item) ? arrays_[rule.item] : findArray(record, rule);
    }

    // Room for the memberships of each code of array, the rule's own array
    // as array found it, kept for the match: the rules of a match test the
    // same few codes against list after list, so each code is found once, on
    // its first test (see membershipsOf). Null when the rule is not numbered
    // with its item, for another array, or for one longer than the room left.
    const ListMemberships::Range** ranges(const Rule& rule, const TextList& array) {
        const size_t at = rule.item;
        if (!isKept(arraysFound_, at) || arrays_[at] != &array) return nullptr;
        if (!isKept(rangesFound_, at)) {
            if (array.size() > kRangeRoom - rangesUsed_) return nullptr;
            rangesAt_[at] = static_cast<uint16_t>(rangesUsed_);
            std::fill_n(ranges_ + rangesUsed_, array.size(), unfound());
            rangesUsed_ += array.size();
            rangesFound_ |= uint64_t{1} << at;
        }
        return ranges_ + rangesAt_[at];
    }
    // The code's memberships, kept in the room ranges gave.
    static const ListMemberships::Range* membershipsOf(const ListMemberships::Range*& kept, std::string_view code,
                                                       const ListMemberships& memberships) {
        if (kept == unfound()) kept = memberships.rangeOf(code);
        return kept;
    }

    // Whether the record may hold what a rule needs of its item (see
    // listedNeedOf), the rule's item numbered item: false only when none of
    // the item's codes is in the list numbered list, as the lists of the
    // item's codes, gathered once for the match, tell. The rule is read only
    // when its item is first asked for.
    bool mayHoldListed(const EpisodeRecord& record, ListedNeed need, uint8_t item, uint32_t list, const Rule& rule,
                       const ListMemberships& memberships) {
        const bool array = need == ListedNeed::ListedArrayCode;
        const size_t at = item;
        uint64_t& found = listsFound_[array];
        if (!isKept(found, at)) keep(found, lists_[array], at, listsOf(record, array, rule, memberships));
        // The mask tells most lists apart; a list it holds is looked for in each code's own.
        if ((lists_[array][at] >> (list & 63) & 1) == 0) return false;
        if (!array) return memberships.find(valueRanges_[at], list) != nullptr;
        if (!isKept(rangesFound_, at)) return true;
        const ListMemberships::Range* const* codes = ranges_ + rangesAt_[at];
        for (size_t i = 0, n = arrays_[at]->size(); i < n; ++i)
            if (memberships.find(codes[i], list) != nullptr) return true;
        return false;
    }

    // The values the rule tests themselves read, whatever the rule's item.
    enum Named { GateTriggerField, GateTriggerPos, DominantProcedure, kNamed };
    const std::string* named(const EpisodeRecord& record, Named which) {
        return isKept(namedFound_, which) ? named_[which] : findNamed(record, which);
    }

private:
    uint64_t namedFound_ = 0;
    const std::string* named_[kNamed];
    uint64_t valuesFound_ = 0;  // bit n: values_[n] holds what the record has
    uint64_t arraysFound_ = 0;
    const std::string* values_[kLargestRuleItem + 1];
    const TextList* arrays_[kLargestRuleItem + 1];
    // What mayHoldListed found of each item: [0] of its value, [1] of its array.
    uint64_t listsFound_[2] = {0, 0};
    uint64_t lists_[2][kLargestRuleItem + 1];
    const ListMemberships::Range* valueRanges_[kLargestRuleItem + 1];  // of each value's code, with lists_[0]
    // The codes' memberships of the arrays asked for, side by side.
    static constexpr size_t kRangeRoom = 96;
    uint64_t rangesFound_ = 0;  // bit n: rangesAt_[n] is where array n's lie
    size_t rangesUsed_ = 0;
    uint16_t rangesAt_[kLargestRuleItem + 1];
    const ListMemberships::Range* ranges_[kRangeRoom];
    // Marks a code not yet found: no code's memberships lie where this marker does.
    static const ListMemberships::Range* unfound() {
        static const ListMemberships::Range kUnfound{};
        return &kUnfound;
    }

    // Whether slot at holds what the record has. Slot 0 of the rules' items
    // never does: a rule without its item's number finds the item each time.
    static bool isKept(uint64_t found, size_t at) { return (found >> at & 1) != 0; }
    // Keeps what slot at holds, an item or the lists of one, and marks it found.
    template <typename Held, size_t N>
    static Held keep(uint64_t& found, Held (&slots)[N], size_t at, Held held) {
        static_assert(N <= 64, "one bit of found for each slot");
        slots[at] = held;
        found |= uint64_t{1} << at;
        return held;
    }
    // The lists of the rule's value, or of every code of its array, as one
    // mask of list numbers modulo 64; 0 for an item the record does not hold.
    [[gnu::noinline]] uint64_t listsOf(const EpisodeRecord& record, bool array, const Rule& rule,
                                       const ListMemberships& memberships) {
        uint64_t lists = 0;
        const auto add = [&](const ListMemberships::Range* range) { lists |= range != nullptr ? range->lists : 0; };
        if (!array) {
            const std::string* held = value(record, rule);
            valueRanges_[rule.item] = held != nullptr ? memberships.rangeOf(*held) : nullptr;
            add(valueRanges_[rule.item]);
            return lists;
        }
        const TextList* codes = this->array(record, rule);
        if (codes == nullptr) return lists;
        const ListMemberships::Range** kept = ranges(rule, *codes);
        for (size_t i = 0; i < codes->size(); ++i)
            add(kept != nullptr ? membershipsOf(kept[i], (*codes)[i], memberships) : memberships.rangeOf((*codes)[i]));
        return lists;
    }

    [[gnu::noinline]] const std::string* findValue(const EpisodeRecord& record, const Rule& rule) {
        const std::string* found = record.findValue(rule.dataItem);
        return rule.item == 0 ? found : keep(valuesFound_, values_, rule.item, found);
    }
    [[gnu::noinline]] const TextList* findArray(const EpisodeRecord& record, const Rule& rule) {
        const TextList* found = record.findArray(rule.dataItem);
        return rule.item == 0 ? found : keep(arraysFound_, arrays_, rule.item, found);
    }
    [[gnu::noinline]] const std::string* findNamed(const EpisodeRecord& record, Named which) {
        static constexpr std::string_view kNames[kNamed] = {"GateTriggerField", "GateTriggerPos", "DGVP"};
        return keep(namedFound_, named_, which, record.findValue(kNames[which]));
    }
};

// What a rule reads besides its own data item.
struct RuleInput {
    const EpisodeRecord& record;
    // Approach and site codes; the empty text counts as one in the rule tests.
    const ApproachOrSiteCodes& approachOrSite;
    // Discount one occurrence of the dominant procedure ("DGVP").
    bool excludeDominantProcedure = false;
    // Where a rule numbered with its list finds a code's value in it; a rule
    // without a number, or an input without memberships, asks its list.
    const ListMemberships* memberships = nullptr;
    // The items found so far for the rules of this input.
    mutable RuleItems items{};
};

bool testRule(const Rule& rule, const RuleInput& input);

// The code's value in the rule's list (a rule loaded without a list finds
// no code in it): from the code's memberships when the
// rule is numbered with its list and there are memberships, else from the
// list; nullptr when the rule has no list or the code is not in it.
// Inline, as every code a rule tests passes here.
inline const ListedValue* listedValue(const Rule& rule, const ListMemberships* memberships, std::string_view code) {
    if (rule.list == nullptr) return nullptr;
    return rule.listNumber != 0 && memberships != nullptr ? memberships->find(code, rule.listNumber)
                                                          : rule.list->lookup(code);
}

bool dataItemInList(const Rule& rule, const RuleInput& input);
bool allDataItemInList(const Rule& rule, const RuleInput& input);
bool nestedDataItemInList(const Rule& rule, const RuleInput& input);
bool sumListValues(const Rule& rule, const RuleInput& input);
bool sumDistinctValues(const Rule& rule, const RuleInput& input);
bool relDataItemInList(const Rule& rule, const RuleInput& input);
bool nextDataItemInList(const Rule& rule, const RuleInput& input);

}  // namespace casemix
