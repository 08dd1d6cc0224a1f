// Emergency attendances: pairs of investigation and treatment, the HRG that
// sorts first, the patient group override and the attendance checks.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "modes/EMProcessor.h"
#include "support/RecordBuilders.h"
#include "support/TableFixture.h"

namespace casemix {
namespace {

using testing::Arrays;
using testing::episodeWith;
using testing::Values;

testing::TableTexts attendanceTables() {
    testing::TableTexts texts;
    texts.validationLists =
        "Invest,05\nInvest,06\nInvest,24\n"
        "Treat,07\nTreat,08\nTreat,09\nTreat,99\n"
        "Age,8\nAge,30\n"
        "AEPatGroup,10\nAEPatGroup,20\nAEPatGroup,30\n";
    texts.lists = "Approach,Y751,1\nSite,Z942,1\nChildAge,8,1\n";
    texts.ruleDefs =
        "TRUE,True,Procedure,1,1,0,Default\n"
        "CHILD,DataItemInList,Age,1,1,0,ChildAge\n";
    texts.triggers +=
        "EM,Combination,I 05+T 07,TRUE,VB05Z,,TRUE,\n"
        "EM,Combination,I 05+T 08,TRUE,VB03Z,,TRUE,\n"
        "EM,Combination,I 06+T 08,TRUE,VB03Z,,TRUE,\n"
        "EM,Combination,I 06+T 07,CHILD,VB02Z,,TRUE,\n"
        "EM,Combination,I 05+T 09,TRUE,\xC9" "B01Z,,TRUE,\n"
        "EM,Combination,I 24+T 07,TRUE,VB09Z,,TRUE,\n"
        "EM,Combination,I 05+T 99,TRUE,VB08Z,,TRUE,\n"
        "EM,Combination,I 06+T 09,TRUE,UZ01Z,,TRUE,\n"
        "EM,AEPatGroup,20,TRUE,VB11Z,,TRUE,\n"
        "EM,AEPatGroup,30,TRUE,UZ01Z,,TRUE,\n";
    return texts;
}

struct AttendanceCase {
    const char* name;
    Values values;
    Arrays arrays;
    Values expectedValues;
    Arrays expectedArrays;
    bool success;
    std::vector<ErrorEntry> errors = {};
};

const Arrays kPair = {{"Invest", {"05"}}, {"Treat", {"07"}}};
const Arrays kNoArrays = {{"Invest", {}}, {"Treat", {}}};

const std::vector<AttendanceCase> kAttendances = {
    {"one pair gives its HRG", {{"Age", "30"}}, kPair,
     {{"AEPatGroup", ""}, {"Age", "30"}, {"HRG", "VB05Z"}, {"PINV", "05"}, {"PTRE", "07"}}, kPair, true},
    {"a later pair whose HRG sorts first replaces the earlier one", {{"Age", "30"}},
     {{"Invest", {"05"}}, {"Treat", {"07", "08"}}},
     {{"AEPatGroup", ""}, {"Age", "30"}, {"HRG", "VB03Z"}, {"PINV", "05"}, {"PTRE", "08"}},
     {{"Invest", {"05"}}, {"Treat", {"07", "08"}}}, true},
    {"on equal HRGs the pair tried first stays", {{"Age", "30"}},
     {{"Invest", {"06", "05"}}, {"Treat", {"08", "07"}}},
     {{"AEPatGroup", ""}, {"Age", "30"}, {"HRG", "VB03Z"}, {"PINV", "06"}, {"PTRE", "08"}},
     {{"Invest", {"06", "05"}}, {"Treat", {"08", "07"}}}, true},
    {"bytes sort as unsigned values", {{"Age", "30"}}, {{"Invest", {"05"}}, {"Treat", {"09", "07"}}},
     {{"AEPatGroup", ""}, {"Age", "30"}, {"HRG", "VB05Z"}, {"PINV", "05"}, {"PTRE", "07"}},
     {{"Invest", {"05"}}, {"Treat", {"09", "07"}}}, true},
    {"the pair's rule set decides", {{"Age", "8"}}, {{"Invest", {"06"}}, {"Treat", {"07"}}},
     {{"AEPatGroup", ""}, {"Age", "8"}, {"HRG", "VB02Z"}, {"PINV", "06"}, {"PTRE", "07"}},
     {{"Invest", {"06"}}, {"Treat", {"07"}}}, true},
    {"no pair matching gives the error HRG without an entry", {{"Age", "30"}},
     {{"Invest", {"06"}}, {"Treat", {"07"}}}, {{"Age", "30"}, {"HRG", "UZ01Z"}},
     {{"Invest", {"06"}}, {"Treat", {"07"}}}, false},
    {"a pair whose table HRG is the error HRG is not grouped", {{"Age", "30"}},
     {{"Invest", {"06"}}, {"Treat", {"09"}}},
     {{"AEPatGroup", ""}, {"Age", "30"}, {"HRG", "UZ01Z"}, {"PINV", "06"}, {"PTRE", "09"}},
     {{"Invest", {"06"}}, {"Treat", {"09"}}}, false},
    {"treatments only pair with investigation 24", {{"Age", "30"}}, {{"Treat", {"07"}}},
     {{"AEPatGroup", ""}, {"Age", "30"}, {"HRG", "VB09Z"}, {"PINV", "24"}, {"PTRE", "07"}},
     {{"Invest", {"24"}}, {"Treat", {"07"}}}, true},
    {"investigations only pair with treatment 99", {{"Age", "30"}}, {{"Invest", {"05"}}},
     {{"AEPatGroup", ""}, {"Age", "30"}, {"HRG", "VB08Z"}, {"PINV", "05"}, {"PTRE", "99"}},
     {{"Invest", {"05"}}, {"Treat", {"99"}}}, true},
    {"neither investigations nor treatments", {{"Age", "30"}}, {}, {{"Age", "30"}, {"HRG", "UZ01Z"}}, kNoArrays,
     false, {indexedError("Invest", "", 0, IsBlank, 0), indexedError("Treat", "", 0, IsBlank, 0)}},
    {"a patient group rule set replaces the HRG", {{"Age", "30"}, {"AEPatGroup", "20"}}, kPair,
     {{"AEPatGroup", "20"}, {"Age", "30"}, {"HRG", "VB11Z"}, {"PINV", "05"}, {"PTRE", "07"}}, kPair, true},
    {"a patient group giving the error HRG leaves the pair's HRG", {{"Age", "30"}, {"AEPatGroup", "30"}}, kPair,
     {{"AEPatGroup", "30"}, {"Age", "30"}, {"HRG", "VB05Z"}, {"PINV", "05"}, {"PTRE", "07"}}, kPair, true},
    {"a patient group without rule sets leaves the pair's HRG", {{"Age", "30"}, {"AEPatGroup", "10"}}, kPair,
     {{"AEPatGroup", "10"}, {"Age", "30"}, {"HRG", "VB05Z"}, {"PINV", "05"}, {"PTRE", "07"}}, kPair, true},
    {"an HRG brought by the request that sorts first stays", {{"Age", "30"}, {"HRG", "VB01Z"}}, kPair,
     {{"AEPatGroup", ""}, {"Age", "30"}, {"HRG", "VB01Z"}}, kPair, true},
    {"an HRG brought by the request that begins the pair's HRG sorts first", {{"Age", "30"}, {"HRG", "VB05"}},
     kPair, {{"AEPatGroup", ""}, {"Age", "30"}, {"HRG", "VB05"}}, kPair, true},
    {"a pair's HRG that begins the request's HRG replaces it", {{"Age", "30"}, {"HRG", "VB05ZZ"}}, kPair,
     {{"AEPatGroup", ""}, {"Age", "30"}, {"HRG", "VB05Z"}, {"PINV", "05"}, {"PTRE", "07"}}, kPair, true},
    {"codes given again change nothing", {{"Age", "30"}},
     {{"Invest", {"06", "05", "06", "05"}}, {"Treat", {"08", "07", "08", "07"}}},
     {{"AEPatGroup", ""}, {"Age", "30"}, {"HRG", "VB03Z"}, {"PINV", "06"}, {"PTRE", "08"}},
     {{"Invest", {"06", "05", "06", "05"}}, {"Treat", {"08", "07", "08", "07"}}}, true},
    {"a pair first met late still sorts the HRG", {{"Age", "30"}},
     {{"Invest", {"05", "05", "06"}}, {"Treat", {"07", "07", "08"}}},
     {{"AEPatGroup", ""}, {"Age", "30"}, {"HRG", "VB03Z"}, {"PINV", "05"}, {"PTRE", "08"}},
     {{"Invest", {"05", "05", "06"}}, {"Treat", {"07", "07", "08"}}}, true},
    {"an invalid code stops the grouping", {{"Age", "30"}}, {{"Invest", {"05", "77"}}, {"Treat", {"07"}}},
     {{"Age", "30"}, {"HRG", "UZ01Z"}}, {{"Invest", {"05", "77"}}, {"Treat", {"07"}}}, false,
     {indexedError("Invest", "77", 1, IsInvalid, 0)}},
    {"a missing age is blank", {}, kPair, {{"Age", ""}, {"HRG", "UZ01Z"}}, kPair, false,
     {plainError("Age", "", IsBlank, 0)}},
    {"an invalid patient group is reported", {{"Age", "30"}, {"AEPatGroup", "99"}}, kPair,
     {{"AEPatGroup", "99"}, {"Age", "30"}, {"HRG", "UZ01Z"}}, kPair, false,
     {plainError("AEPatGroup", "99", IsInvalid, 0)}},
};

void PrintTo(const AttendanceCase& c, std::ostream* out) { *out << c.name; }

class EmAttendanceTest : public ::testing::TestWithParam<AttendanceCase> {};

// The same with each distinct pair tried once and with every pair of every position.
TEST_P(EmAttendanceTest, GroupsTheAttendance) {
    const AttendanceCase& c = GetParam();
    auto database = testing::loadTables(attendanceTables());
    for (const bool everyPair : {false, true}) {
        SCOPED_TRACE(everyPair ? "every pair" : "distinct pairs");
        EMProcessor processor;
        processor.searchEveryPair(everyPair);
        ASSERT_TRUE(processor.prepare(*database));

        SpellRecord spell;
        spell.episodes.push_back(episodeWith(c.values, c.arrays));
        EXPECT_TRUE(processor.process(spell));

        const EpisodeRecord& attendance = spell.episodes.front();
        EXPECT_EQ(attendance.values, c.expectedValues);
        EXPECT_EQ(attendance.arrays, c.expectedArrays);
        EXPECT_EQ(attendance.errors, c.errors);
        EXPECT_EQ(attendance.success, c.success);
        EXPECT_EQ(spell.success, c.success);
        EXPECT_TRUE(spell.errors.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Attendances, EmAttendanceTest, ::testing::ValuesIn(kAttendances),
                         [](const auto& info) { return testing::caseName(info.param.name); });

TEST(EmRequestTest, ASpellWithoutAttendancesSucceeds) {
    auto database = testing::loadTables(attendanceTables());
    EMProcessor prepared;
    ASSERT_TRUE(prepared.prepare(*database));
    EMProcessor unprepared;
    for (const EMProcessor* processor : {&prepared, &unprepared}) {
        SpellRecord spell;
        EXPECT_TRUE(processor->process(spell));
        EXPECT_TRUE(spell.success);
        EXPECT_TRUE(spell.errors.empty());
    }
}

TEST(EmRequestTest, OneFailedAttendanceFailsTheSpellOnly) {
    auto database = testing::loadTables(attendanceTables());
    EMProcessor processor;
    ASSERT_TRUE(processor.prepare(*database));
    SpellRecord spell;
    spell.episodes.push_back(episodeWith({{"Age", "30"}}, kPair));
    spell.episodes.push_back(episodeWith({{"Age", "30"}}));
    EXPECT_TRUE(processor.process(spell));
    EXPECT_TRUE(spell.episodes[0].success);
    EXPECT_EQ(*spell.episodes[0].findValue("HRG"), "VB05Z");
    EXPECT_FALSE(spell.episodes[1].success);
    EXPECT_FALSE(spell.success);
}

TEST(EmRequestTest, AnInvestigationListTheTablesLackLeavesTheInvestigationsUnchecked) {
    testing::TableTexts texts = attendanceTables();
    texts.validationLists = "Treat,07\nAge,30\nAEPatGroup,10\n";
    auto database = testing::loadTables(texts);
    EMProcessor processor;
    ASSERT_TRUE(processor.prepare(*database));
    SpellRecord spell;
    spell.episodes.push_back(episodeWith({{"Age", "30"}}, kPair));
    EXPECT_TRUE(processor.process(spell));
    EXPECT_TRUE(spell.episodes[0].errors.empty());
    EXPECT_EQ(*spell.episodes[0].findValue("HRG"), "VB05Z");
    EXPECT_TRUE(spell.success);
}

struct MissingTableCase {
    const char* name;
    std::string testing::TableTexts::*table;
    std::string text;
};

// Each case removes one thing the mode needs from otherwise complete tables.
const std::vector<MissingTableCase> kMissing = {
    {"combination triggers", &testing::TableTexts::triggers,
     "Component,Kind,Code,RuleSet,HRG,Unused,Gate,Error\nEM,AEPatGroup,20,TRUE,VB11Z,,TRUE,\n"},
    {"patient group triggers", &testing::TableTexts::triggers,
     "Component,Kind,Code,RuleSet,HRG,Unused,Gate,Error\nEM,Combination,I 05+T 07,TRUE,VB05Z,,TRUE,\n"},
    {"approach and site lists", &testing::TableTexts::lists, "ChildAge,8,1\n"},
};

TEST(EmPreparationTest, MissingTablesLeaveEveryAttendanceUngrouped) {
    for (const MissingTableCase& c : kMissing) {
        SCOPED_TRACE(c.name);
        testing::TableTexts texts = attendanceTables();
        texts.*c.table = c.text;
        auto database = testing::loadTables(texts);
        EMProcessor processor;
        EXPECT_FALSE(processor.prepare(*database));
        EXPECT_TRUE(processor.inputEpisodeFields().empty());
        EXPECT_TRUE(processor.outputEpisodeFields().empty());

        // Not even an HRG the request brought survives an unchecked attendance.
        SpellRecord spell;
        spell.episodes.push_back(episodeWith({{"Age", "30"}, {"HRG", "VB05Z"}}, kPair));
        EXPECT_TRUE(processor.process(spell));
        EXPECT_EQ(*spell.episodes[0].findValue("HRG"), "UZ01Z");
        EXPECT_FALSE(spell.episodes[0].success);
        EXPECT_FALSE(spell.success);
    }
}

TEST(EmPreparationTest, PreparingAgainStartsTheFieldListsAfresh) {
    auto database = testing::loadTables(attendanceTables());
    EMProcessor processor;
    ASSERT_TRUE(processor.prepare(*database));
    ASSERT_TRUE(processor.prepare(*database));
    EXPECT_EQ(processor.inputEpisodeFields(), (FieldNames{"Age", "AEPatGroup", "Invest", "Treat"}));
    EXPECT_TRUE(processor.outputSpellFields().empty());
    EXPECT_EQ(processor.outputEpisodeFields(), (FieldNames{"HRG"}));
}

}  // namespace
}  // namespace casemix
