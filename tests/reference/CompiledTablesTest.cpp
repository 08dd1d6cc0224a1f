// What loading compiles beside the tables grouping reads: every code's list
// memberships, the rules' test numbers and the trigger lists' steps.
// Each must answer exactly as the tables themselves do.
#include <gtest/gtest.h>

#include <map>
#include <span>
#include <string>
#include <tuple>

#include "reference/ReferenceDatabase.h"
#include "support/SmallSyntheticTables.h"

namespace casemix {
namespace {

const ReferenceDatabase& tables() { return testing::smallSyntheticTables(); }

TEST(CompiledTables, MembershipsAnswerAsEachListDoes) {
    const ReferenceDatabase& db = tables();
    const ListMemberships& memberships = db.listMemberships();
    ASSERT_GT(db.codeLists().size(), 100u);
    size_t listed = 0;
    for (const auto& [name, list] : db.codeLists()) {
        const uint32_t number = memberships.numberOf(&list);
        ASSERT_NE(number, 0u) << name;
        for (const auto& [code, value] : list) {
            const ListedValue* found = memberships.find(code, number);
            ASSERT_NE(found, nullptr) << name << " " << code;
            EXPECT_EQ(std::tie(found->value, found->row), std::tie(value.value, value.row)) << name << " " << code;
            ++listed;
        }
        // Codes of other lists are not taken for this one's, whatever their number modulo 64.
        for (const auto& [otherName, other] : db.codeLists()) {
            if (&other == &list || other.empty()) continue;
            const std::string& code = other.begin()->first;
            EXPECT_EQ(memberships.find(code, number) != nullptr, list.lookup(code) != nullptr) << name << " " << code;
        }
    }
    EXPECT_GT(listed, 1000u);
    EXPECT_EQ(memberships.find("NOSUCHCODE", 1), nullptr);
    EXPECT_EQ(memberships.numberOf(nullptr), 0u);
}

TEST(CompiledTables, RulesShareANumberExactlyWhenTheyMakeTheSameTest) {
    const ReferenceDatabase& db = tables();
    using Test = std::tuple<RuleType, std::string, const CodeList*, int32_t, int32_t, int16_t>;
    std::map<Test, uint32_t> numberOfTest;
    std::map<uint32_t, Test> testOfNumber;
    size_t shared = 0;
    for (const auto& [component, kinds] : db.triggers()) {
        for (const auto& [kind, codes] : kinds) {
            for (const auto& [code, groups] : codes) {
                for (const TriggerGroup& group : groups) {
                    for (const TriggerEntry& entry : group.entries) {
                        for (const Rule& rule : entry.ruleSet->rules) {
                            ASSERT_NE(rule.test, 0u);
                            const Test test{rule.type, rule.dataItem, rule.list, rule.from, rule.to, rule.threshold};
                            const auto [byTest, newTest] = numberOfTest.emplace(test, rule.test);
                            EXPECT_EQ(byTest->second, rule.test) << "one test, two numbers";
                            const auto [byNumber, newNumber] = testOfNumber.emplace(rule.test, test);
                            EXPECT_TRUE(byNumber->second == test) << "one number, two tests";
                            shared += newTest ? 0 : 1;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(shared, 0u) << "the set should have rules that make the same test";
}

// Each code's steps are its groups in order, each gate followed by its
// entries, holding the rules and first test of their own rule sets.
TEST(CompiledTables, TriggerStepsFollowTheGroupsInOrder) {
    const ReferenceDatabase& db = tables();
    size_t needing = 0;
    const auto expectStepOf = [&needing](const TriggerStep& step, const RuleSet* ruleSet, const void* source) {
        needing += step.firstNeeds != ListedNeed::Nothing ? 1 : 0;
        EXPECT_EQ(step.source, source);
        ASSERT_EQ(step.hasRuleSet, ruleSet != nullptr);
        if (ruleSet == nullptr) return;
        EXPECT_EQ(step.ruleSpan().size(), ruleSet->rules.size());
        if (ruleSet->rules.empty()) return;
        EXPECT_EQ(step.rules, ruleSet->rules.data());
        EXPECT_EQ(step.firstTest, ruleSet->rules.front().test);
        // What the first rule needs of a record, with the numbers to find it by.
        EXPECT_EQ(step.firstNeeds, listedNeedOf(ruleSet->rules.front()));
        EXPECT_EQ(step.firstItem, ruleSet->rules.front().item);
        EXPECT_EQ(step.firstList, ruleSet->rules.front().listNumber);
    };
    size_t lists = 0;
    for (const auto& [component, kinds] : db.triggers()) {
        for (const auto& [kind, codes] : kinds) {
            ASSERT_TRUE(codes.compiled()) << component << "/" << kind;
            for (const auto& [code, groups] : codes) {
                const TriggerCandidates candidates = codes.candidates(code);
                ASSERT_EQ(candidates.groups, &groups) << code;
                ASSERT_EQ(codes.lookup(code), &groups) << code;
                const std::span<const TriggerStep> steps = candidates.steps();
                size_t at = 0;
                for (const TriggerGroup& group : groups) {
                    ASSERT_LT(at, steps.size());
                    EXPECT_EQ(steps[at].entries, group.entries.size());
                    expectStepOf(steps[at++], group.gate, &group);
                    for (const TriggerEntry& entry : group.entries) {
                        ASSERT_LT(at, steps.size());
                        expectStepOf(steps[at++], entry.ruleSet, &entry);
                    }
                }
                EXPECT_EQ(at, steps.size()) << code;
                ++lists;
            }
            EXPECT_FALSE(codes.candidates("NOSUCHCODE")) << component << "/" << kind;
        }
    }
    EXPECT_GT(lists, 1000u);
    EXPECT_GT(needing, 1000u) << "steps that tell what their first rule needs";
}

// The code directory the loaded tables read from gives each validation list
// and the combinations exactly what they hold.
TEST(CompiledTables, ValidationListsAndCombinationsAnswerAsTheyHold) {
    const ReferenceDatabase& db = tables();
    ASSERT_FALSE(db.validationLists().empty());
    for (const auto& [name, list] : db.validationLists()) {
        for (const std::string& code : list.codes()) EXPECT_TRUE(list.contains(code)) << name << " " << code;
        for (const char* absent : {"", "NOSUCH", "Z99Z"}) EXPECT_FALSE(list.contains(absent)) << name << " " << absent;
    }
    ASSERT_FALSE(db.combinations().empty());
    for (const auto& [code, combinations] : db.combinations()) EXPECT_EQ(db.combinations().lookup(code), &combinations) << code;
    EXPECT_EQ(db.combinations().lookup("NOSUCH"), nullptr);
}

}  // namespace
}  // namespace casemix
