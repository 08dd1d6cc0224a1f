// The codes a match used are emptied in place: the trigger with the approach
// and site codes after it, and the positions the "Procedure" rules of the
// gate and entry rule sets name.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/Records.h"
#include "rules/CodeDeleteLogic.h"
#include "rules/RuleMaker.h"
#include "support/TableFixture.h"

namespace casemix {
namespace {

// Approach code Y, site codes Z and Z2.
std::unique_ptr<ReferenceDatabase> approachAndSite() {
    testing::TableTexts texts;
    texts.lists = "Approach,Y,1\nSite,Z,1\nSite,Z2,1\n";
    return testing::loadTables(texts);
}

const CodeList kRS = {{"R", 0}, {"S", 0}};
const CodeList kR = {{"R", 0}};
const CodeList kX = {{"X", 0}};
const CodeList kZ = {{"Z", 0}};
const CodeList kZR = {{"Z", 0}, {"R", 0}};
const CodeList kNest = {{"P", 1}, {"Z", 2}};

using testing::makeRule;

constexpr RuleType kIn = RuleType::DataItemInList;

class CodeDeletion : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(logic.prepare(*database)); }
    std::unique_ptr<ReferenceDatabase> database = approachAndSite();
    CodeDeleteLogic logic;
};

TEST_F(CodeDeletion, EmptiesTheTriggerItsTailAndTheCodesTheRulesUsed) {
    struct Case {
        const char* name;
        TextList procedures;
        int32_t trigger;
        std::vector<Rule> gate;
        std::vector<Rule> entry;
        TextList after;
    } cases[] = {
        {"trigger with its site and approach codes", {"P", "Z", "Y", "Q"}, 0, {}, {}, {"", "", "", "Q"}},
        {"the tail passes over empty codes", {"P", "", "Z", "Q"}, 0, {}, {}, {"", "", "", "Q"}},
        {"a trigger further on", {"A", "B", "P", "Z"}, 2, {}, {}, {"A", "B", "", ""}},
        {"a listed code takes its tail and ends the rule",
         {"P", "R", "Z", "S"}, 0, {}, {makeRule(kIn, "Procedure", &kRS, 2, 4)},
         {"", "", "", "S"}},
        {"a listed site code starts no tail",
         {"P", "Z", "R", "Y", "S"}, 0, {}, {makeRule(kIn, "Procedure", &kZR, 2, 5)},
         {"", "", "", "", "S"}},
        {"the tail of a listed code goes past to",
         {"P", "Q", "R", "Z", "Z2"}, 0, {}, {makeRule(kIn, "Procedure", &kR, 1, 3)},
         {"", "Q", "", "", ""}},
        {"the gate's rules mark too", {"P", "Q", "R"}, 0, {makeRule(kIn, "Procedure", &kR)}, {}, {"", "Q", ""}},
        {"rules on other data items add nothing", {"P", "R"}, 0, {makeRule(kIn, "Diagnosis", &kR)}, {}, {"", "R"}},
        {"sum rules add nothing", {"P", "R"}, 0, {}, {makeRule(RuleType::SumListValues, "Procedure", &kR)}, {"", "R"}},
        {"AllDataItemInList adds nothing", {"P", "R"}, 0, {}, {makeRule(RuleType::AllDataItemInList, "Procedure", &kR)},
         {"", "R"}},
        {"the next code goes whatever it is",
         {"P", "Q", "R"}, 0, {}, {makeRule(RuleType::NextDataItemInList, "Procedure", &kX)},
         {"", "", "R"}},
        {"no next code after the last position",
         {"Q", "P"}, 1, {}, {makeRule(RuleType::NextDataItemInList, "Procedure", &kX)},
         {"Q", ""}},
        {"a trigger outside the array marks no tail", {"R", "P", "Z"}, 9, {}, {makeRule(kIn, "Procedure", &kR)},
         {"", "P", "Z"}},
        {"a negative trigger marks no tail", {"P", "Z"}, -1, {}, {}, {"P", "Z"}},
        {"the nest open at the end goes", {"Q", "P", "Z"}, 0, {},
         {makeRule(RuleType::NestedDataItemInList, "Procedure", &kNest, 1, 24, 2)}, {"", "", ""}},
        {"a nest closed before the end is lost", {"Q", "P", "Z", "X"}, 0, {},
         {makeRule(RuleType::NestedDataItemInList, "Procedure", &kNest, 1, 24, 2)}, {"", "P", "Z", "X"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RuleSet gate{"gate", c.gate};
        const RuleSet entryRules{"entry", c.entry};
        const TriggerGroup group{&gate, {TriggerEntry{"HRG", "", &entryRules, 0}}};
        TextList procedures = c.procedures;
        logic.deleteMatchedCodes(c.trigger, TriggerMatch{&group, &group.entries.front()}, procedures);
        EXPECT_EQ(procedures, c.after);
    }
}

TEST_F(CodeDeletion, MatchWithoutGroupOrEntryDeletesOnlyTheTriggerAndTail) {
    TextList procedures = {"P", "Y", "R"};
    logic.deleteMatchedCodes(0, TriggerMatch{}, procedures);
    EXPECT_EQ(procedures, (TextList{"", "", "R"}));
}

std::string marked(const CodeDeleteLogic::Marks& marks) {
    std::string bits;
    for (size_t i = 0; i < marks.size(); ++i) bits += marks.test(i) ? '1' : '0';
    return bits;
}

TEST_F(CodeDeletion, MarksByRuleTypeForAWholeSequenceOrOnlyListedCodes) {
    const Rule nestOfTwo = makeRule(RuleType::NestedDataItemInList, "Procedure", &kNest, 1, 24, 2);
    struct Case {
        const char* name;
        Rule rule;
        TextList procedures;
        int32_t trigger;
        bool wholeSequence;
        std::string marks;
    } cases[] = {
        {"listed codes only, no tails", makeRule(kIn, "Procedure", &kRS, 2, 4), {"P", "R", "Z", "S"}, 0, false, "0101"},
        {"listed code and its tail", makeRule(kIn, "Procedure", &kRS, 2, 4), {"P", "R", "Z", "S"}, 0, true, "0110"},
        {"an empty code ends a tail", makeRule(kIn, "Procedure", &kR), {"R", "", "Z"}, 0, true, "100"},
        {"a from below 1 starts at the first code", makeRule(kIn, "Procedure", &kR, -3, 1), {"R", "R"}, 0, false, "10"},
        {"next code unlisted", makeRule(RuleType::NextDataItemInList, "Procedure", &kX), {"P", "Y"}, 0, false, "00"},
        {"next code listed", makeRule(RuleType::NextDataItemInList, "Procedure", &kX), {"P", "X"}, 0, false, "01"},
        {"next code, whole sequence",
         makeRule(RuleType::NextDataItemInList, "Procedure", &kX), {"P", "Y"}, 0, true, "01"},
        {"next code of a trigger just before the start",
         makeRule(RuleType::NextDataItemInList, "Procedure", &kX), {"Y", "Y"}, -1, true, "10"},
        {"no next code of a trigger further before the start",
         makeRule(RuleType::NextDataItemInList, "Procedure", &kX), {"X", "Y"}, -3, true, "00"},
        {"following codes, listed only",
         makeRule(RuleType::RelDataItemInList, "Procedure", &kZ), {"P", "Y", "Z", "", "Z"},
         0, false, "00100"},
        {"following codes, whole sequence", makeRule(RuleType::RelDataItemInList, "Procedure", &kZ),
         {"P", "Y", "Z", "Q", "Z"}, 0, true, "01100"},
        {"following codes after a trigger below the start", makeRule(RuleType::RelDataItemInList, "Procedure", &kZ),
         {"Z", "Q"}, -5, true, "10"},
        {"nest, codes of level 2 only", nestOfTwo, {"P", "Z", "Y"}, 0, false, "110"},
        {"nest, whole sequence", nestOfTwo, {"P", "Z", "Y"}, 0, true, "111"},
        {"an empty code ends a nest", nestOfTwo, {"P", "", "Z"}, 0, true, "000"},
        {"nest, threshold 1 stops at its start",
         makeRule(RuleType::NestedDataItemInList, "Procedure", &kNest, 1, 24, 1),
         {"P", "Z"}, 0, true, "10"},
        {"nest, threshold 0 stops after the first code",
         makeRule(RuleType::NestedDataItemInList, "Procedure", &kNest, 1, 24, 0), {"Q", "P", "Z"}, 0, true, "000"},
        {"nest walk starts at from", makeRule(RuleType::NestedDataItemInList, "Procedure", &kNest, 2, 24, 2),
         {"P", "Q", "P", "Z"}, 0, true, "0011"},
        {"nest walk stops after to", makeRule(RuleType::NestedDataItemInList, "Procedure", &kNest, 1, 2, 2),
         {"P", "Z", "Z"}, 0, true, "110"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RuleSet ruleSet{"rules", {c.rule}};
        CodeDeleteLogic::Marks marks(c.procedures.size());
        logic.markByRuleSet(c.trigger, &ruleSet, c.procedures, marks, c.wholeSequence);
        EXPECT_EQ(marked(marks), c.marks);
    }
}

TEST_F(CodeDeletion, ShortMarksGrowToTheArray) {
    const RuleSet ruleSet{"rules", {makeRule(kIn, "Procedure", &kR)}};
    CodeDeleteLogic::Marks marks;
    logic.markByRuleSet(0, &ruleSet, {"P", "R"}, marks, false);
    EXPECT_EQ(marked(marks), "01");
}

TEST(CodeDeletionDisabled, LeavesTheArrayUnchanged) {
    testing::TableTexts texts;
    texts.lists = "Approach,Y,1\n";
    const auto withoutSite = testing::loadTables(texts);
    const auto database = approachAndSite();
    CodeDeleteLogic never;
    CodeDeleteLogic failedAgain;
    ASSERT_TRUE(failedAgain.prepare(*database));
    EXPECT_FALSE(failedAgain.prepare(*withoutSite));
    const RuleSet ruleSet{"rules", {makeRule(kIn, "Procedure", &kR)}};
    const TriggerGroup group{&ruleSet, {TriggerEntry{"HRG", "", &ruleSet, 0}}};
    for (const CodeDeleteLogic* logic : {&never, &failedAgain}) {
        TextList procedures = {"P", "R", "Y"};
        logic->deleteMatchedCodes(0, TriggerMatch{&group, &group.entries.front()}, procedures);
        EXPECT_EQ(procedures, (TextList{"P", "R", "Y"}));
        CodeDeleteLogic::Marks marks(procedures.size());
        logic->markByRuleSet(0, &ruleSet, procedures, marks, true);
        EXPECT_TRUE(marks.none());
        marks.set();
        logic->blankMarkedCodes(procedures, marks);
        EXPECT_EQ(procedures, (TextList{"P", "R", "Y"}));
        EXPECT_FALSE(logic->enabled());
    }
}

}  // namespace
}  // namespace casemix
