#pragma once
// The numbers rules are given as they load: one per data item and one per
// test, each from 1 in the order of the rules, so that a rule's data item
// is found once per record and an identical test is answered once.

#include <cstdint>
#include <string>
#include <vector>

#include <boost/unordered_map.hpp>

#include "records/CodeHash.h"
#include "reference/Rule.h"

namespace casemix {

class RuleNumbers {
public:
    // Gives the rule its item and test numbers. list stands for the list
    // the rule names: the same for every rule naming that list, another
    // for every other list, 0 for none (its address, or a number given per
    // name).
    void number(Rule& rule, uintptr_t list);

private:
    // What a rule's answer depends on besides the record, its data item by
    // number; the kind follows from the data item.
    struct Test {
        uint32_t dataItem;
        RuleType type;
        int16_t threshold;
        int32_t from;
        int32_t to;
        uintptr_t list;
        bool operator==(const Test&) const = default;
    };
    // The tests numbered so far, in one open-addressed array at most half
    // full: in a node-based map each of tens of thousands of rules cost a
    // few cache misses.
    struct NumberedTest {
        Test test;
        uint32_t number = 0;  // 0: a free slot
    };
    uint32_t dataItemNumber(const std::string& dataItem);
    uint32_t testNumber(const Test& test);
    void grow();
    // The test's first slot to look in; tests_ must have slots.
    size_t slotOf(const Test& test) const;

    std::vector<NumberedTest> tests_;  // a power of two long
    uint32_t testsNumbered_ = 0;
    boost::unordered_map<std::string, uint32_t, CodeHash> dataItems_;
};

}  // namespace casemix
