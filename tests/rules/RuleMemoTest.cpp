// The answers of one match are known to that match only, and a slot taken by
// another test forgets an answer rather than give it for the wrong test.
#include <gtest/gtest.h>

#include "rules/RuleMemo.h"

namespace casemix {
namespace {

TEST(RuleMemo, KnowsTheAnswersOfItsOwnMatchOnly) {
    RuleMemo::Scope first = RuleMemo::startMatch();
    EXPECT_EQ(first.known(7), -1);
    first.keep(7, true);
    first.keep(8, false);
    EXPECT_EQ(first.known(7), 1);
    EXPECT_EQ(first.known(8), 0);
    EXPECT_TRUE(first.knownToFail(8));
    EXPECT_FALSE(first.knownToFail(7));

    // A match started while the first is still in use takes nothing from it,
    // and what it keeps is not read by the first as its own.
    RuleMemo::Scope second = RuleMemo::startMatch();
    EXPECT_EQ(second.known(7), -1);
    second.keep(8, true);
    EXPECT_EQ(second.known(8), 1);
    EXPECT_EQ(first.known(8), -1);
    EXPECT_EQ(first.known(7), 1);
}

TEST(RuleMemo, TestsSharingASlotAreNeverConfused) {
    RuleMemo::Scope memo = RuleMemo::startMatch();
    // Numbers 512 apart share a slot; the highest number keeps all its bits.
    struct Case {
        uint32_t kept;
        uint32_t asked;
    };
    for (const Case& c : {Case{3, 3 + 512}, Case{3 + 512, 3}, Case{kLargestRuleTest, kLargestRuleTest - 512},
                          Case{1, 1 + (1u << 30)}}) {
        memo.keep(c.kept, true);
        EXPECT_EQ(memo.known(c.asked), -1) << c.kept << " kept, " << c.asked << " asked";
        EXPECT_EQ(memo.known(c.kept), 1);
    }
    // A rule without a number is never answered from the memo.
    memo.keep(0, true);
    EXPECT_EQ(memo.known(0), -1);
}

}  // namespace
}  // namespace casemix
