#pragma once
// The numbers rules are given as they load: one per data item and one per
// test, each from 1 in the order of the rules, so that a rule's data item
// is found once per record and an identical test is answered once.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <boost/unordered_map.hpp>

#include "records/CodeHash.h"
#include "reference/Rule.h"

namespace casemix {

class RuleNumbers {
public:
    // What tells the list a rule names from the others: a number that is
    // the same for every rule naming the list (its address, once the lists
    // are known), and, where the number alone may be shared, the list's
    // name (rules numbered before the lists load give the name's hash).
    // {0, ""} for no list.
    struct List {
        uint64_t number = 0;
        std::string_view name;
        bool operator==(const List&) const = default;
    };
    // What a rule's answer depends on besides the record, its data item by number.
    struct Test {
        uint32_t dataItem;
        RuleType type;
        int16_t threshold;
        int32_t from;
        int32_t to;
        List list;
        bool operator==(const Test&) const = default;
    };

    // Gives the rule its item and test numbers.
    void number(Rule& rule, List list);
    // The data item's number, given from 1 as items are first asked for.
    uint32_t dataItemNumber(std::string_view dataItem);
    // The test's number, given from 1 as tests are first asked for; 0 past
    // the largest a rule holds. The list's name must stay where it is
    // while tests are numbered.
    uint32_t testNumber(const Test& test);
    // The item number a rule keeps for a data item's number.
    static uint8_t itemOf(uint32_t dataItem) {
        return dataItem <= kLargestRuleItem ? static_cast<uint8_t>(dataItem) : 0;
    }

private:
    // The tests numbered so far, in one open-addressed array at most half
    // full: in a node-based map each of tens of thousands of rules cost a
    // few cache misses.
    struct NumberedTest {
        Test test;
        uint32_t number = 0;  // 0: a free slot
    };
    void grow();
    // The test's first slot to look in; tests_ must have slots.
    size_t slotOf(const Test& test) const;

    std::vector<NumberedTest> tests_;  // a power of two long
    uint32_t testsNumbered_ = 0;
    boost::unordered_map<std::string, uint32_t, CodeHash> dataItems_;
};

}  // namespace casemix
