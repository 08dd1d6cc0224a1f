#pragma once
// Answers of rule tests already made while one trigger list is matched on a
// record. The record does not change during a match, and a rule's answer
// depends only on its test (type, data item, list, positions, threshold)
// and the record, so a test that many rule sets share is made once: a
// third of all tests repeat one already made on the same record, and a
// trigger entry whose first test is known to fail is passed over without
// reading its rule set.
//
// The answers live in a small table of the calling thread, each stamped with
// the match it belongs to, so starting a match costs no clearing; a slot
// taken by another test is only forgotten, never misread.

#include <cstddef>
#include <cstdint>

#include "reference/Rule.h"

namespace casemix {

class RuleMemo {
public:
    // The answers of one match, on the calling thread; copies share them.
    class Scope {
    public:
        // 1 passed, 0 failed, -1 not known (and always for test 0: a rule without a test number).
        int known(uint32_t test) const {
            const uint64_t slot = memo_->slots_[test & kMask];
            return slot >> 1 == (uint64_t{stamp_} << 31 | test) && test != 0 ? static_cast<int>(slot & 1) : -1;
        }
        bool knownToFail(uint32_t test) const { return known(test) == 0; }
        void keep(uint32_t test, bool passed) {
            memo_->slots_[test & kMask] = (uint64_t{stamp_} << 31 | test) << 1 | (passed ? 1 : 0);
        }

    private:
        friend class RuleMemo;
        Scope(RuleMemo* memo, uint32_t stamp) : memo_(memo), stamp_(stamp) {}
        RuleMemo* memo_;
        uint32_t stamp_;
    };

    // A new match on the calling thread: no answer of an earlier one is known to it.
    static Scope startMatch();

private:
    static constexpr size_t kSlots = 512;
    static constexpr uint32_t kMask = kSlots - 1;

    uint32_t stamp_ = 0;
    // The stamp (high 32 bits), the test number (31 bits, at most
    // kLargestRuleTest) and the answer (lowest bit); 0 is a slot never used.
    uint64_t slots_[kSlots] = {};
};

}  // namespace casemix
