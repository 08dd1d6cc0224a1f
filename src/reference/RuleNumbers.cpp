#include "reference/RuleNumbers.h"

#include <algorithm>
#include <bit>

#include "reference/TextKeyedMaps.h"

namespace casemix {

void RuleNumbers::number(Rule& rule, List list) {
    const uint32_t dataItem = dataItemNumber(rule.dataItem);
    rule.test = testNumber(Test{dataItem, rule.type, rule.threshold, rule.from, rule.to, list});
    rule.item = itemOf(dataItem);
}

uint32_t RuleNumbers::dataItemNumber(std::string_view dataItem) {
    bool added = false;
    uint32_t& number = findOrAdd(dataItems_, dataItem, &added);
    if (added) number = static_cast<uint32_t>(dataItems_.size());
    return number;
}

// The top bits of a multiplicative hash, as many as the array has slots.
size_t RuleNumbers::slotOf(const Test& test) const {
    uint64_t hash = test.list.number * 0x9E3779B97F4A7C15ull;
    hash ^= (uint64_t{static_cast<uint32_t>(test.from)} << 32 | static_cast<uint32_t>(test.to)) * 0xC2B2AE3D27D4EB4Full;
    hash ^= (uint64_t{test.dataItem} << 24 | uint64_t{static_cast<uint8_t>(test.type)} << 16 |
             static_cast<uint16_t>(test.threshold)) *
            0x165667B19E3779F9ull;
    const int shift = 64 - std::countr_zero(tests_.size());
    return static_cast<size_t>(((hash ^ (hash >> 29)) * 0x9E3779B97F4A7C15ull) >> shift);
}

void RuleNumbers::grow() {
    std::vector<NumberedTest> held;
    held.swap(tests_);
    const size_t slots = std::max<size_t>(1024, held.size() * 2);
    tests_.assign(slots, NumberedTest{});
    for (const NumberedTest& numbered : held) {
        if (numbered.number == 0) continue;
        size_t slot = slotOf(numbered.test);
        while (tests_[slot].number != 0) slot = (slot + 1) & (slots - 1);
        tests_[slot] = numbered;
    }
}

uint32_t RuleNumbers::testNumber(const Test& test) {
    if ((size_t{testsNumbered_} + 1) * 2 > tests_.size()) grow();
    const size_t last = tests_.size() - 1;
    size_t slot = slotOf(test);
    for (; tests_[slot].number != 0; slot = (slot + 1) & last) {
        const uint32_t number = tests_[slot].number;
        if (tests_[slot].test == test) return number <= kLargestRuleTest ? number : 0;
    }
    tests_[slot] = NumberedTest{test, ++testsNumbered_};
    return testsNumbered_ <= kLargestRuleTest ? testsNumbered_ : 0;
}

}  // namespace casemix
