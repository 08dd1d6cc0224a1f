#include "rules/RuleTests.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "records/FieldCatalogue.h"
#include "records/Numbers.h"
#include "rules/RulePositions.h"

namespace casemix {
namespace {

const std::string kEmpty;

// One of the values the tests read whatever the rule, or the empty text.
const std::string& namedOrEmpty(const RuleInput& input, RuleItems::Named which) {
    const std::string* value = input.items.named(input.record, which);
    return value != nullptr ? *value : kEmpty;
}

const std::string* valueOf(const Rule& rule, const RuleInput& input) { return input.items.value(input.record, rule); }
const TextList* arrayOf(const Rule& rule, const RuleInput& input) { return input.items.array(input.record, rule); }

FieldKind kindOf(const Rule& rule) { return rule.dataItemKind ? *rule.dataItemKind : fieldKind(rule.dataItem); }

const int32_t* listValue(const Rule& rule, const RuleInput& input, const std::string& code) {
    const ListedValue* listed = listedValue(rule, input.memberships, code);
    return listed == nullptr ? nullptr : &listed->value;
}

bool inList(const Rule& rule, const RuleInput& input, const std::string& code) {
    return listValue(rule, input, code) != nullptr;
}

// The rule's list asked of the codes of one array: through the codes'
// memberships found once for the match where the rule has them, else code
// by code, with the same answers.
class ListedCodes {
public:
    ListedCodes(const Rule& rule, const RuleInput& input, const TextList& codes)
        : rule_(rule), input_(input), codes_(codes), ranges_(rangesFor(rule, input, codes)) {}

    [[gnu::always_inline]] const int32_t* value(size_t i) const {
        if (ranges_ == nullptr) [[unlikely]]
            return byText(i);
        const ListMemberships& memberships = *input_.memberships;
        const ListedValue* listed =
            memberships.find(RuleItems::membershipsOf(ranges_[i], codes_[i], memberships), rule_.listNumber);
        return listed == nullptr ? nullptr : &listed->value;
    }
    bool listed(size_t i) const { return value(i) != nullptr; }

private:
    static const ListMemberships::Range** rangesFor(const Rule& rule, const RuleInput& input, const TextList& codes) {
        // As listedValue: a rule without a list finds nothing, one without a number asks its list.
        if (rule.list == nullptr || rule.listNumber == 0 || input.memberships == nullptr) return nullptr;
        return input.items.ranges(rule, codes);
    }
    [[gnu::noinline]] const int32_t* byText(size_t i) const { return listValue(rule_, input_, codes_[i]); }

    const Rule& rule_;
    const RuleInput& input_;
    const TextList& codes_;
    const ListMemberships::Range** ranges_;
};

// The array test of DataItemInList. With the flag, on a procedure array, the
// first listed code in range does not count when it is the dominant procedure.
bool anyInRangeListed(const Rule& rule, const TextList& array, const RuleInput& input) {
    const RangeBounds range = rangeOf(rule, array.size());
    const ListedCodes codes(rule, input, array);
    const bool discountDominant =
        input.excludeDominantProcedure && std::string_view(rule.dataItem).starts_with("Procedure");
    if (!discountDominant) {
        for (size_t i = range.begin; i < range.end; ++i)
            if (codes.listed(i)) return true;
        return false;
    }
    const std::string& dominant = namedOrEmpty(input, RuleItems::DominantProcedure);
    bool firstListedSeen = false;
    for (size_t i = range.begin; i < range.end; ++i) {
        if (!codes.listed(i)) continue;
        if (!firstListedSeen) {
            firstListedSeen = true;
            if (array[i] == dominant) continue;
        }
        return true;
    }
    return false;
}

// The array a gate-position rule reads: catalogued as an array, held by the
// record, and the one the triggering code sits in.
const TextList* gateArray(const Rule& rule, const RuleInput& input) {
    if (kindOf(rule) != ArrayField) return nullptr;
    const TextList* array = arrayOf(rule, input);
    if (array == nullptr) return nullptr;
    if (namedOrEmpty(input, RuleItems::GateTriggerField) != rule.dataItem) return nullptr;
    return array;
}

// 0-based position just after the triggering code, never before the start.
size_t afterGate(const RuleInput& input) {
    const int64_t next = int64_t{leadingWholeNumber(namedOrEmpty(input, RuleItems::GateTriggerPos))} + 1;
    return next < 0 ? 0 : static_cast<size_t>(next);
}

}  // namespace

bool dataItemInList(const Rule& rule, const RuleInput& input) {
    switch (kindOf(rule)) {
    case SingleField: {
        const std::string* value = valueOf(rule, input);
        return value != nullptr && inList(rule, input, *value);
    }
    case ArrayField: {
        const TextList* array = arrayOf(rule, input);
        return array != nullptr && anyInRangeListed(rule, *array, input);
    }
    default:
        return false;
    }
}

bool allDataItemInList(const Rule& rule, const RuleInput& input) {
    if (kindOf(rule) != ArrayField) return dataItemInList(rule, input);
    const TextList* array = arrayOf(rule, input);
    if (array == nullptr) return false;
    if (anyInRangeListed(rule, *array, input)) return true;
    // The codes as they stood before code combination replaced some of them.
    std::string oldName;
    oldName.reserve(rule.dataItem.size() + 3);
    oldName.append(rule.dataItem).append("Old");
    const TextList* old = input.record.findArray(oldName);
    return old != nullptr && anyInRangeListed(rule, *old, input);
}

bool sumListValues(const Rule& rule, const RuleInput& input) {
    const TextList* array = arrayOf(rule, input);
    if (array == nullptr) return false;
    const RangeBounds range = rangeOf(rule, array->size());
    const ListedCodes codes(rule, input, *array);
    int64_t sum = 0;
    for (size_t i = range.begin; i < range.end; ++i)
        if (const int32_t* value = codes.value(i)) sum += *value;
    return sum >= rule.threshold;
}

bool sumDistinctValues(const Rule& rule, const RuleInput& input) {
    const TextList* array = arrayOf(rule, input);
    if (array == nullptr) return false;
    const RangeBounds range = rangeOf(rule, array->size());
    struct Listed {
        std::string_view code;
        int32_t value;
    };
    const ListedCodes codes(rule, input, *array);
    boost::container::small_vector<Listed, 16> listed;
    for (size_t i = range.begin; i < range.end; ++i)
        if (const int32_t* value = codes.value(i)) listed.push_back({(*array)[i], *value});
    std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) { return a.code < b.code; });
    int64_t sum = 0;
    for (size_t i = 0; i < listed.size(); ++i)
        if (i == 0 || listed[i].code != listed[i - 1].code) sum += listed[i].value;
    return sum >= rule.threshold;
}

bool nextDataItemInList(const Rule& rule, const RuleInput& input) {
    const TextList* array = gateArray(rule, input);
    if (array == nullptr) return false;
    const size_t next = afterGate(input);
    return next < array->size() && ListedCodes(rule, input, *array).listed(next);
}

bool relDataItemInList(const Rule& rule, const RuleInput& input) {
    const TextList* array = gateArray(rule, input);
    if (array == nullptr) return false;
    // Only the approach and site codes directly after the trigger are looked at.
    const ListedCodes codes(rule, input, *array);
    for (size_t i = afterGate(input); i < array->size(); ++i) {
        if (!input.approachOrSite.listedOrEmpty((*array)[i])) return false;
        if (codes.listed(i)) return true;
    }
    return false;
}

bool nestedDataItemInList(const Rule& rule, const RuleInput& input) {
    const TextList* array = arrayOf(rule, input);
    if (array == nullptr) return false;
    const int32_t threshold = rule.threshold;
    const ListedCodes codes(rule, input, *array);
    // A nest starts at a level 1 code and runs over the approach and site
    // codes after it; it passes once it holds threshold different levels.
    boost::container::small_vector<int32_t, 8> levels;
    bool inside = false;
    const std::string* dominant =
        input.excludeDominantProcedure ? &namedOrEmpty(input, RuleItems::DominantProcedure) : nullptr;
    bool dominantMet = false;
    for (size_t i = 0; i < array->size(); ++i) {
        const int64_t position = static_cast<int64_t>(i) + 1;
        if (position < rule.from) continue;
        if (position > rule.to) return false;
        const std::string& code = (*array)[i];
        if (inside) {
            const int32_t* level = codes.value(i);
            if (!input.approachOrSite.listedOrEmpty(code)) {
                inside = false;
            } else if (level != nullptr && *level <= threshold) {
                if (std::find(levels.begin(), levels.end(), *level) != levels.end())
                    inside = false;
                else
                    levels.push_back(*level);
            }
            if (!inside) levels.clear();
        }
        if (!inside) {
            if (dominant != nullptr && !dominantMet && code == *dominant) {
                // One occurrence of the dominant procedure starts no nest and is not counted.
                dominantMet = true;
                continue;
            }
            const int32_t* level = codes.value(i);
            if (level != nullptr && *level == 1) {
                levels.push_back(1);
                inside = true;
            }
        }
        if (static_cast<int64_t>(levels.size()) >= threshold) return true;
    }
    return false;
}

bool testRule(const Rule& rule, const RuleInput& input) {
    switch (rule.type) {
    case RuleType::DataItemInList: return dataItemInList(rule, input);
    case RuleType::NestedDataItemInList: return nestedDataItemInList(rule, input);
    case RuleType::True: return true;
    case RuleType::SumListValues: return sumListValues(rule, input);
    case RuleType::SumDistinctValues: return sumDistinctValues(rule, input);
    case RuleType::RelDataItemInList: return relDataItemInList(rule, input);
    case RuleType::AllDataItemInList: return allDataItemInList(rule, input);
    case RuleType::NextDataItemInList: return nextDataItemInList(rule, input);
    // The dominant-procedure types have no test of their own: such a rule fails.
    case RuleType::DGVPInList:
    case RuleType::NestedDGVPInList:
        return false;
    }
    return false;
}

}  // namespace casemix
