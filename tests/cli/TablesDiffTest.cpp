// casemix tables diff: each table keyed as the loader keys it, and the
// differences between two sets found exactly.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "AlteredTables.h"
#include "RunCasemix.h"
#include "cli/TablesDiff.h"

namespace casemix::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

size_t tableIndex(const std::string& name) {
    for (size_t table = 0; table < cli::kTableCount; ++table)
        if (name == cli::tableLayout(table).name) return table;
    ADD_FAILURE() << "no table " << name;
    return 0;
}

// An entry as "key parts joined by | = values joined by ; @line".
std::vector<std::string> describe(const std::vector<cli::TableEntry>& entries) {
    std::vector<std::string> lines;
    for (const cli::TableEntry& entry : entries) {
        std::string text;
        for (const std::string& part : entry.key) text += (text.empty() ? "" : "|") + part;
        text += " =";
        for (const std::string& value : entry.value) text += " " + value + ";";
        lines.push_back(text + " @" + std::to_string(entry.line));
    }
    return lines;
}

struct EntryCase {
    const char* why;
    const char* table;
    std::string text;
    std::vector<std::string> entries;
};

TEST(TablesDiff, EachTableIsKeyedByItsNaturalKeyOverTheRowsTheLoaderTakes) {
    const std::vector<EntryCase> cases = {
        {"a list value once, at its first line; a blank line ends the table", "ValidationLists",
         "YESNO,Y\nYESNO,Y\nYESNO,N\n\nYESNO,X\n", {"YESNO|N = @3", "YESNO|Y = @1"}},
        {"a later row replaces a code's value; a row of the wrong width ends the table", "Lists",
         "Approach,Y751,1\nApproach,Y751,2\nSite,Z942,1,extra\nSite,Z943,1\n", {"Approach|Y751 = 2; @2"}},
        {"the header is passed over and a rule set keeps its rules in file order", "RuleDefs",
         "RuleSet,RuleType,DataItem,From,To,Threshold,List\nR,True,Procedure,1,1,0,Default\n"
         "S,datAitemInList,Age,1,1,0,L\nR,DataItemInList,Age,1,2,0,L\n",
         {"R = True,Procedure,1,1,0,Default; DataItemInList,Age,1,2,0,L; @2", "S = datAitemInList,Age,1,1,0,L; @3"}},
        {"trigger rows are numbered per code, a row without an HRG does not count, spaces stay", "TriggerAndRulesToHrg",
         "Component,CodeKind,TriggerCode,RuleSet,HRG,Unused,GateRuleSet,ErrorCode\n"
         "EM,Combination,I 01+T 01,TRUE,VB07Z,,TRUE,\nEM,Combination,I 01+T 01,TRUE,,,TRUE,\n"
         "EM,Combination,I 01+T 01,R,VB05Z,,G,E,ninth\n",
         {"EM|Combination|I 01+T 01|1 = TRUE; VB07Z; TRUE; ; @2", "EM|Combination|I 01+T 01|2 = R; VB05Z; G; E; @4"}},
        {"a combination code keeps its rule set and result pairs in file order", "Combination",
         "Code,RuleSet,Result\nW371,A,W371+W381\nX943,B,X943+X944\nW371,C,W371+W999\n",
         {"W371 = A,W371+W381; C,W371+W999; @2", "X943 = B,X943+X944; @3"}},
        {"only error HRG texts count", "Code", "HRG6,1,UZ01Z,Invalid\nHRG5,1,UZ02Z,Old\nHRG6,1,AB01Z,Other\n",
         {"UZ01Z = Invalid; @1"}},
        {"the first trim point row is a header; a carriage return stays in the last field", "Trimpoint",
         "HRG,Description,Unused,Episode,Planned,Other\r\nEB10A,Heart attack,,5,4,9\r\n", {"EB10A = 5; 4; 9\r; @2"}},
        {"a quoted line feed belongs to the field and the next row starts a line later", "ValidationLists",
         "A,\"x\ny\"\nA,z\n", {"A|x\ny = @1", "A|z = @3"}},
        {"a last line without a line feed counts unless its last field is empty", "Lists", "L,X,1\nL,Y,", {"L|X = 1; @1"}},
        {"a last line without a line feed and a value counts", "Lists", "L,X,1\nL,Y,2", {"L|X = 1; @1", "L|Y = 2; @2"}},
    };
    for (const EntryCase& c : cases)
        EXPECT_EQ(describe(cli::tableEntries(tableIndex(c.table), c.text)), c.entries) << c.why;
}

struct ChangeCase {
    const char* table;
    const char* change;
    std::vector<std::string> key;
    std::vector<std::string> oldValue;  // empty with oldLine 0 when added
    int oldLine;
    std::vector<std::string> newValue;
    int newLine;
};

std::vector<std::string> texts(const rapidjson::Value& array) {
    std::vector<std::string> result;
    for (const auto& text : array.GetArray()) result.emplace_back(text.GetString());
    return result;
}

TEST(TablesDiff, FindsExactlyTheRuleChangedTheTriggerAddedAndTheTrimPointMoved) {
    const std::string before = alteredTableSet("diff_old", {});
    const std::string after = alteredTableSet(
        "diff_new", {{"RuleDefs", "EM_CHILD,DataItemInList,Age,1,1,0,EM_ChildAge", "EM_CHILD,DataItemInList,Age,1,2,0,EM_ChildAge"},
                     {"TriggerAndRulesToHrg", "", "EM,Combination,I 09+T 01,TRUE,VB07Z,,TRUE,"},
                     {"Trimpoint", "EB10A,Heart attack with complications,,5,4,9", "EB10A,Heart attack with complications,,6,4,9"}});
    const CommandResult result = runCasemix("tables diff --json '" + before + "' '" + after + "'", "", kTestPassPhrase);
    ASSERT_EQ(result.status, 0) << result.err;
    rapidjson::Document document;
    ASSERT_FALSE(document.Parse(result.out.c_str()).HasParseError()) << result.out;

    const std::vector<ChangeCase> expected = {
        {"RuleDefs", "changed", {"EM_CHILD"}, {"DataItemInList,Age,1,1,0,EM_ChildAge"}, 3,
         {"DataItemInList,Age,1,2,0,EM_ChildAge"}, 3},
        {"TriggerAndRulesToHrg", "added", {"EM", "Combination", "I 09+T 01", "1"}, {}, 0, {"TRUE", "VB07Z", "TRUE", ""}, 106},
        {"Trimpoint", "changed", {"EB10A"}, {"5", "4", "9"}, 2, {"6", "4", "9"}, 2},
    };
    size_t found = 0;
    for (const auto& table : document["tables"].GetArray()) {
        for (const auto& change : table["changes"].GetArray()) {
            ASSERT_LT(found, expected.size()) << "an unexpected change in " << table["table"].GetString();
            const ChangeCase& want = expected[found++];
            EXPECT_EQ(table["table"].GetString(), std::string(want.table));
            EXPECT_EQ(change["change"].GetString(), std::string(want.change));
            EXPECT_EQ(texts(change["key"]), want.key);
            if (want.oldLine == 0) {
                EXPECT_TRUE(change["old"].IsNull());
            } else {
                EXPECT_EQ(texts(change["old"]["value"]), want.oldValue);
                EXPECT_EQ(change["old"]["line"].GetInt(), want.oldLine);
            }
            EXPECT_EQ(texts(change["new"]["value"]), want.newValue);
            EXPECT_EQ(change["new"]["line"].GetInt(), want.newLine);
        }
    }
    EXPECT_EQ(found, expected.size());
    EXPECT_NE(std::string(document["old"]["fingerprint"].GetString()), document["new"]["fingerprint"].GetString());

    const CommandResult same = runCasemix("tables diff '" + before + "' '" + before + "'", "", kTestPassPhrase);
    EXPECT_EQ(same.status, 0);
    EXPECT_THAT(same.out, HasSubstr("no differences"));
    const CommandResult csv = runCasemix("tables diff --csv '" + before + "' '" + after + "'", "", kTestPassPhrase);
    EXPECT_THAT(csv.out, HasSubstr("\"Trimpoint\",\"changed\",\"EB10A\",\"2\",\"5 | 4 | 9\",\"2\",\"6 | 4 | 9\"\n"));
}

TEST(TablesDiff, TheFingerprintIsTheDigestOfTheSevenDecipheredTextsInOrder) {
    const std::string tables = alteredTableSet("fingerprint", {});
    const std::string plain = ::testing::TempDir() + "casemix_fingerprint_plain";
    ASSERT_EQ(runCasemix("tables decipher '" + tables + "' '" + plain + "'", "", kTestPassPhrase).status, 0);
    std::string files;
    for (size_t table = 0; table < cli::kTableCount; ++table) files += " '" + plain + "/" + cli::tableLayout(table).name + ".csv'";
    const CommandResult digest = runCasemix("-c 'cat" + files + " | sha256sum'", "", "", "/bin/sh");
    const CommandResult diff = runCasemix("tables diff '" + tables + "' '" + tables + "'", "", kTestPassPhrase);
    ASSERT_EQ(digest.status, 0);
    EXPECT_THAT(diff.out, HasSubstr("fingerprint " + digest.out.substr(0, 64) + "\n"));
}

TEST(TablesDiff, SaysWhyATableSetCannotBeRead) {
    const std::string tables = alteredTableSet("unreadable", {});
    const std::string missing = ::testing::TempDir() + "casemix_no_such_tables";
    const CommandResult absent = runCasemix("tables diff '" + tables + "' '" + missing + "'", "", kTestPassPhrase);
    EXPECT_EQ(absent.status, 1);
    EXPECT_THAT(absent.err, HasSubstr("cannot read " + missing + "/ValidationLists.csv.enc"));
    const CommandResult wrongPhrase =
        runCasemix("tables diff '" + tables + "' '" + tables + "'", "", "CASEMIX_TABLE_PASSPHRASE=XX_0000notright");
    EXPECT_EQ(wrongPhrase.status, 1);
    EXPECT_THAT(wrongPhrase.err, HasSubstr("is the pass phrase right?"));
    EXPECT_THAT(wrongPhrase.out + wrongPhrase.err, Not(HasSubstr("XX_0000notright")));
}

}  // namespace
}  // namespace casemix::testing
