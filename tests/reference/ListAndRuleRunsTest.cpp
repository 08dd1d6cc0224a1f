// A large lists' table is read in runs of rows at once, and so are the
// rules read while the lists load: what loads must be exactly what one
// reading of every row in order loads (the lists' numbers, the codes'
// memberships, the rules' lists and numbers), however the runs fall, and a
// table that ends early or stops must end where it does in one reading.
#include <gtest/gtest.h>

#include <string>

#include "reference/ReferenceDatabase.h"
#include "support/LoadDescriptions.h"
#include "support/TableFixture.h"
#include "tablefiles/SyntheticTables.h"

namespace casemix {
namespace {

using testing::TableTexts;
using testing::describeLists;
using testing::describeReports;
using testing::describeRules;
using testing::tableFiles;

constexpr int kLists = 1;
constexpr int kRules = 2;
constexpr LoadSpread kInOne{0, 1, false, 0};
// Runs of about 100 bytes, whatever the cores: tables of a few hundred rows are read in up to four.
constexpr LoadSpread kInRuns{64, 4, true, 100, 1};

const char* const kListNames[] = {"L0", "L1", "L2", "L3_CC", "L4", "L5", "L6", "L7", "L8", "L9", "L10", "L11"};

// Twelve lists of codes that other lists share, each ending with a code it
// listed already, with another value: the later row is the one that counts.
std::string listRows() {
    std::string rows;
    for (int l = 0; l < 12; ++l) {
        for (int k = 0; k < 8; ++k)
            rows += std::string(kListNames[l]) + ",C" + std::to_string((l * 3 + k) % 20) + "," + std::to_string(k) + "\n";
        rows += std::string(kListNames[l]) + ",C" + std::to_string(l * 3 % 20) + ",9\n";
    }
    return rows;
}

// A header, then thirty rule sets naming the lists in turn, a diagnosis
// list among them that is rewritten, and tests that repeat.
std::string ruleRows() {
    std::string rows = "RuleSet,Type,DataItem,From,To,Threshold,List\n";
    for (int r = 0; r < 30; ++r) {
        const std::string set = "R" + std::to_string(r);
        rows += set + ",DataItemInList,Procedure,1,1,0," + kListNames[(r * 5) % 12] + "\n";
        rows += set + ",DataItemInList,Diagnosis,1," + std::to_string(1 + r % 2) + ",0," + kListNames[(r + 3) % 12] + "\n";
        if (r % 3 == 0) rows += set + ",True,Procedure,1,1,0,Default\n";
    }
    return rows;
}

struct Loaded {
    bool loaded = false;
    std::unique_ptr<ReferenceDatabase> db = std::make_unique<ReferenceDatabase>();
};

Loaded load(const TableTexts& texts, LoadSpread spread) {
    PlainTextTables files = tableFiles(texts);
    Loaded result;
    result.loaded = result.db->loadFrom(files, spread);
    return result;
}

TEST(ListAndRuleRuns, TablesReadInRunsLoadAsOneReadingDoes) {
    const std::string lists = listRows();
    const std::string rules = ruleRows();
    const auto middleOf = [](const std::string& rows) { return rows.find('\n', rows.size() / 2) + 1; };
    const size_t listsMiddle = middleOf(lists);
    const size_t rulesMiddle = middleOf(rules);
    struct Case {
        const char* name;
        std::string lists;
        std::string rules;
        bool listsInRuns;  // false: read once more, in order
        bool rulesInRuns;
    } cases[] = {
        {"whole rows", lists, rules, true, true},
        {"the cipher's padding of blank lines at the end", lists + "\n\n\n", rules + "\n\n\n", true, true},
        {"a last line without a line feed", lists.substr(0, lists.size() - 1), rules.substr(0, rules.size() - 1),
         true, true},
        {"a list that comes back in a later run", lists + "L0,C19,4\n", rules, false, true},
        {"a rule set that comes back in a later run", lists, rules + "R0,True,Procedure,1,1,0,L2\n", true, true},
        {"a blank line in the middle of the lists ends them, and rules lose their lists",
         lists.substr(0, listsMiddle) + "\n" + lists.substr(listsMiddle), rules, false, false},
        {"a row of too few columns in the rules ends them",
         lists, rules.substr(0, rulesMiddle) + "R99,True\n" + rules.substr(rulesMiddle), true, false},
        {"a rule naming a list that is not there stops the rules",
         lists, rules.substr(0, rulesMiddle) + "R99,True,Procedure,1,1,0,Nowhere\n" + rules.substr(rulesMiddle), true,
         false},
        {"a quote may hold a line feed, so the lists are not cut", lists + "L11,\"C1\",2\n", rules, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableTexts texts;
        texts.lists = c.lists;
        texts.ruleDefs = c.rules;
        const Loaded inOne = load(texts, kInOne);
        const Loaded inRuns = load(texts, kInRuns);
        EXPECT_EQ(inRuns.loaded, inOne.loaded);
        EXPECT_EQ(describeReports(*inRuns.db), describeReports(*inOne.db));
        const std::string listsInOne = describeLists(*inOne.db);
        EXPECT_EQ(listsInOne.find("membership"), std::string::npos) << listsInOne;
        EXPECT_EQ(describeLists(*inRuns.db), listsInOne);
        EXPECT_EQ(describeRules(*inRuns.db), describeRules(*inOne.db));
        EXPECT_EQ(inRuns.db->reports()[kLists].runs > 1, c.listsInRuns);
        EXPECT_EQ(inRuns.db->reports()[kRules].runs > 1, c.rulesInRuns);
    }
}

TEST(ListAndRuleRuns, ASyntheticSetReadInRunsLoadsAsOneReadingDoes) {
    const PlainTextTables texts = synthesizeTables({0.05, 3});
    PlainTextTables inOneFiles = texts;
    ReferenceDatabase inOne;
    ASSERT_TRUE(inOne.loadFrom(inOneFiles, kInOne)) << inOne.failureReason();
    PlainTextTables inRunsFiles = texts;
    ReferenceDatabase inRuns;
    ASSERT_TRUE(inRuns.loadFrom(inRunsFiles, LoadSpread{4096, 4, true, 4096, 1})) << inRuns.failureReason();
    EXPECT_GT(inRuns.reports()[kLists].runs, 1);
    EXPECT_GT(inRuns.reports()[kRules].runs, 1);
    EXPECT_EQ(describeReports(inRuns), describeReports(inOne));
    EXPECT_EQ(describeLists(inRuns), describeLists(inOne));
    EXPECT_EQ(describeRules(inRuns), describeRules(inOne));
    EXPECT_EQ(inRuns.fingerprint(), inOne.fingerprint());
}

}  // namespace
}  // namespace casemix
