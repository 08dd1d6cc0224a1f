// Rule sets pass when every rule passes; a trigger list yields the first
// entry, in file order, whose gate and own rule set both pass.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "records/Records.h"
#include "rules/RuleEngine.h"
#include "rules/RuleMaker.h"
#include "support/TableFixture.h"

namespace casemix {
namespace {

const CodeList kListed = {{"P1", 0}, {"P2", 0}};

Rule trueRule() { return testing::makeRule(RuleType::True, "Procedure", nullptr); }
Rule procedureRule() { return testing::makeRule(RuleType::DataItemInList, "Procedure", &kListed); }
Rule failingRule() { return testing::makeRule(RuleType::DataItemInList, "Diagnosis", &kListed); }

// Named rule sets the tables below refer to: "pass" always passes, "fail"
// never does on these records, "procedure" needs a listed procedure that
// the dominant-procedure flag may discount.
const std::map<std::string, RuleSet> kRuleSets = {
    {"pass", RuleSet{"pass", {trueRule()}}},
    {"fail", RuleSet{"fail", {failingRule()}}},
    {"procedure", RuleSet{"procedure", {procedureRule()}}},
    {"empty", RuleSet{"empty", {}}},
};

const RuleSet* named(const std::string& name) {
    auto it = kRuleSets.find(name);
    return it == kRuleSets.end() ? nullptr : &it->second;
}

EpisodeRecord dominantOnly() {
    EpisodeRecord record;
    record.arrayRef("Procedure") = {"P1"};
    record.setValue("DGVP", "P1");
    return record;
}

TEST(RuleEngineEvaluation, RuleSetPassesWhenEveryRulePasses) {
    const RuleSet passThenProcedure{"x", {trueRule(), procedureRule()}};
    const RuleSet procedureThenFail{"y", {procedureRule(), failingRule()}};
    struct Case {
        const char* name;
        const RuleSet* ruleSet;
        bool excludeDominantProcedure;
        bool passes;
    } cases[] = {
        {"no rule set", nullptr, false, false},
        {"an empty rule set", named("empty"), false, true},
        {"True then a passing rule", &passThenProcedure, false, true},
        {"True then a rule the flag fails", &passThenProcedure, true, false},
        {"a failing rule after a passing one", &procedureThenFail, false, false},
    };
    const RuleEngine engine;
    const EpisodeRecord record = dominantOnly();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engine.evaluateRuleSet(record, c.ruleSet, c.excludeDominantProcedure), c.passes);
    }
}

struct GroupShape {
    std::string gate;
    std::vector<std::string> entries;
};

TriggerGroupList groupsOf(const std::vector<GroupShape>& shapes) {
    TriggerGroupList groups;
    for (const GroupShape& shape : shapes) {
        TriggerGroup group{named(shape.gate), {}};
        for (const std::string& entry : shape.entries)
            group.entries.push_back(TriggerEntry{"HRG-" + entry, "", named(entry), 0});
        groups.push_back(std::move(group));
    }
    return groups;
}

// Records every rule set tried, as "gate N pass" or "entry N.M fail".
class TrialLog : public MatchObserver {
public:
    explicit TrialLog(const TriggerGroupList& groups) : groups_(groups) {}
    void gateEvaluated(const TriggerGroup& group, bool passed) override {
        trials.push_back("gate " + std::to_string(&group - groups_.data()) + (passed ? " pass" : " fail"));
    }
    void entryEvaluated(const TriggerGroup& group, const TriggerEntry& entry, bool passed) override {
        trials.push_back("entry " + std::to_string(&group - groups_.data()) + "." +
                         std::to_string(&entry - group.entries.data()) + (passed ? " pass" : " fail"));
    }
    std::vector<std::string> trials;

private:
    const TriggerGroupList& groups_;
};

TEST(RuleEngineMatching, FirstPassingEntryUnderAPassingGateInFileOrder) {
    struct Case {
        const char* name;
        std::vector<GroupShape> groups;
        bool excludeDominantProcedure;
        int group;  // -1: no match
        int entry;
        std::vector<std::string> trials;
    } cases[] = {
        {"second entry of the first group",
         {{"pass", {"fail", "pass"}}, {"pass", {"pass"}}},
         false, 0, 1,
         {"gate 0 pass", "entry 0.0 fail", "entry 0.1 pass"}},
        {"the search goes past a passing gate",
         {{"pass", {"fail", "fail"}}, {"pass", {"pass"}}},
         false, 1, 0,
         {"gate 0 pass", "entry 0.0 fail", "entry 0.1 fail", "gate 1 pass", "entry 1.0 pass"}},
        {"no gate passes",
         {{"fail", {"pass"}}, {"fail", {"pass"}}},
         false, -1, -1,
         {"gate 0 fail", "gate 1 fail"}},
        {"a repeated gate is tried again in its own place",
         {{"procedure", {"fail"}}, {"fail", {"pass"}}, {"procedure", {"pass"}}},
         false, 2, 0,
         {"gate 0 pass", "entry 0.0 fail", "gate 1 fail", "gate 2 pass", "entry 2.0 pass"}},
        {"the flag reaches the gates",
         {{"procedure", {"pass"}}, {"pass", {"pass"}}},
         true, 1, 0,
         {"gate 0 fail", "gate 1 pass", "entry 1.0 pass"}},
        {"the flag reaches the entries",
         {{"pass", {"procedure", "pass"}}},
         true, 0, 1,
         {"gate 0 pass", "entry 0.0 fail", "entry 0.1 pass"}},
        {"without the flag the dominant procedure satisfies the entry",
         {{"pass", {"procedure", "pass"}}},
         false, 0, 0,
         {"gate 0 pass", "entry 0.0 pass"}},
        {"a missing gate or entry rule set fails",
         {{"missing", {"pass"}}, {"pass", {"missing", "pass"}}},
         false, 1, 1,
         {"gate 0 fail", "gate 1 pass", "entry 1.0 fail", "entry 1.1 pass"}},
        {"an empty list", {}, false, -1, -1, {}},
    };
    const RuleEngine engine;
    const EpisodeRecord record = dominantOnly();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TriggerGroupList groups = groupsOf(c.groups);
        // A match left over from an earlier call must not survive a failed one.
        const TriggerGroup leftOver;
        const TriggerEntry leftOverEntry;
        TriggerMatch match{&leftOver, &leftOverEntry};
        TrialLog log(groups);
        EXPECT_EQ(engine.matchTrigger(record, groups, c.excludeDominantProcedure, match, &log), c.group >= 0);
        EXPECT_EQ(log.trials, c.trials);
        if (c.group < 0) {
            EXPECT_EQ(match.group, nullptr);
            EXPECT_EQ(match.entry, nullptr);
        } else {
            EXPECT_EQ(match.group, &groups[c.group]);
            EXPECT_EQ(match.entry, &groups[c.group].entries[c.entry]);
        }
        // Without an observer the answer is the same.
        TriggerMatch unobserved;
        EXPECT_EQ(engine.matchTrigger(record, groups, c.excludeDominantProcedure, unobserved), c.group >= 0);
        EXPECT_EQ(unobserved.entry, match.entry);
    }
}

TEST(RuleEngineApproachOrSite, CountsTheEmptyTextAndTheCodesOfBothLists) {
    testing::TableTexts texts;
    texts.lists = "Approach,Y751,1\nSite,Z942,1\nOther,Q1,1\n";
    const auto database = testing::loadTables(texts);
    testing::TableTexts noSite;
    noSite.lists = "Approach,Y751,1\n";
    const auto withoutSite = testing::loadTables(noSite);

    RuleEngine prepared;
    ASSERT_TRUE(prepared.prepare(*database));
    RuleEngine unprepared;
    // A failed preparation leaves no lists behind, even after a good one.
    RuleEngine failedAgain;
    ASSERT_TRUE(failedAgain.prepare(*database));
    EXPECT_FALSE(failedAgain.prepare(*withoutSite));

    struct Case {
        const char* code;
        bool prepared;
        bool unprepared;
    } cases[] = {
        {"", true, true},
        {"Y751", true, false},
        {"Z942", true, false},
        {"Q1", false, false},
        {"z942", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(prepared.isApproachOrSite(c.code), c.prepared);
        EXPECT_EQ(unprepared.isApproachOrSite(c.code), c.unprepared);
        EXPECT_EQ(failedAgain.isApproachOrSite(c.code), c.unprepared);
    }
}

}  // namespace
}  // namespace casemix
