#pragma once
// A rule tests one data item of a record against a code list; a rule set
// passes when every one of its rules passes. Built by the reference loader.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/FieldCatalogue.h"
#include "reference/CodeMap.h"
#include "reference/CompactText.h"

namespace casemix {

// A code's whole number in a list, with the 1-based row of Lists it came
// from. It reads as the number wherever one is wanted, so lookups that only
// rank or sum need not know of the row.
struct ListedValue {
    int32_t value = 0;
    int32_t row = 0;
    ListedValue() = default;
    ListedValue(int32_t listed, int32_t fromRow = 0) : value(listed), row(fromRow) {}  // NOLINT: reads as its number
    operator int32_t() const { return value; }  // NOLINT
};

// Code text to whole number: a level, a value to add, or ignored. Looked up
// (lookup) for every code a rule tests.
using CodeList = CodeMap<ListedValue>;

enum class RuleType : uint8_t {
    DataItemInList = 0,
    NestedDataItemInList = 1,
    DGVPInList = 2,
    NestedDGVPInList = 3,
    True = 4,
    SumListValues = 5,
    SumDistinctValues = 6,
    RelDataItemInList = 7,
    AllDataItemInList = 8,
    NextDataItemInList = 9,
};

// The highest number a rule's test is given; rules past it are left unnumbered.
inline constexpr uint32_t kLargestRuleTest = (1u << 31) - 1;

// The members are laid out largest first, and the data item's name is a
// compact text, so that a rule takes 56 bytes and not 88: the tables hold
// one per row of RuleDefs and matching reads them in turn.
struct Rule {
    CompactText dataItem;        // after the load-time rewrites
    const CodeList* list = nullptr;  // none for "Default" or an empty column
    int32_t from = 1;            // 1-based, inclusive
    int32_t to = 1;
    int32_t row = 0;             // 1-based row of RuleDefs the rule came from
    // Rules with the same number make the same test (type, data item, list,
    // positions and threshold), so one answer serves them all on a record
    // that has not changed; numbered from 1 once the tables load, 0 for none.
    uint32_t test = 0;
    // The list's number among the tables' lists, for looking a code up in
    // the code's own memberships; 0 for a rule built without the tables.
    uint32_t listNumber = 0;
    int16_t threshold = 0;
    RuleType type = RuleType::True;
    // The data item's number among the rules' items, from 1 to
    // kLargestRuleItem, so that a match finds each item of the record once;
    // 0 for an item past them or a rule built without the tables.
    uint8_t item = 0;
    // The data item's catalogue kind, resolved once by the loader so that
    // evaluation need not look it up; a rule built without it looks it up.
    std::optional<FieldKind> dataItemKind;
};

inline constexpr uint8_t kLargestRuleItem = 32;
static_assert(sizeof(Rule) <= 56, "a rule's members are laid out to leave no holes");

// What a record must hold for a rule to have any chance to pass: a code of
// the rule's data item, its value or one of its array's codes, in the
// rule's list. Every type that tests codes against its list needs one,
// save AllDataItemInList (which also reads the codes before combination)
// and the sums and nests whose threshold of 0 or less lets them pass with
// nothing listed. Only rules numbered with their item and list say so.
enum class ListedNeed : uint8_t { Nothing, ListedValue, ListedArrayCode };

inline ListedNeed listedNeedOf(const Rule& rule) {
    if (rule.list == nullptr || rule.listNumber == 0 || rule.item == 0) return ListedNeed::Nothing;
    switch (rule.type) {
    case RuleType::DataItemInList:
        if (!rule.dataItemKind) return ListedNeed::Nothing;
        if (*rule.dataItemKind == SingleField) return ListedNeed::ListedValue;
        return *rule.dataItemKind == ArrayField ? ListedNeed::ListedArrayCode : ListedNeed::Nothing;
    case RuleType::NestedDataItemInList:
    case RuleType::SumListValues:
    case RuleType::SumDistinctValues:
        return rule.threshold >= 1 ? ListedNeed::ListedArrayCode : ListedNeed::Nothing;
    case RuleType::RelDataItemInList:
    case RuleType::NextDataItemInList:
        return ListedNeed::ListedArrayCode;
    default:
        return ListedNeed::Nothing;
    }
}

struct RuleSet {
    std::string name;
    std::vector<Rule> rules;  // file order
};

}  // namespace casemix
