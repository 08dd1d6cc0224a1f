// Renal care records: the record check, the virus markers, the modality's
// rule sets and the renal error.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "modes/RenalProcessor.h"
#include "support/RecordBuilders.h"
#include "support/TableFixture.h"

namespace casemix {
namespace {

using testing::episodeWith;
using testing::Values;

testing::TableTexts renalTables() {
    testing::TableTexts texts;
    texts.validationLists =
        "Age,30\n"
        "RenalMod,HD\nRenalMod,PD\nRenalMod,TX\n"
        "RenalSite,H\nRenalSite,HOME\n"
        "RenalAccess,AVF\nRenalAccess,LINE\n"
        "RenalBBV,POS\nRenalBBV,NEG\nRenalBBV,UNK\n";
    texts.lists = "Approach,Y751,1\nSite,Z942,1\nPositive,POS,1\nHome,HOME,1\n";
    texts.ruleDefs =
        "TRUE,True,Procedure,1,1,0,Default\n"
        "BBV_POS,DataItemInList,RenalBBV,1,3,0,Positive\n"
        "AT_HOME,DataItemInList,RenalSite,1,1,0,Home\n";
    texts.triggers +=
        "Renal,RenalMod,HD,BBV_POS,LD02A,,TRUE,\n"
        "Renal,RenalMod,HD,AT_HOME,UZ14Z,,TRUE,UZ14\n"
        "Renal,RenalMod,HD,TRUE,LD01A,,TRUE,\n"
        "Renal,RenalMod,PD,AT_HOME,UZ01Z,,TRUE,UZ01\n"
        "Renal,RenalMod,PD,TRUE,LE01A,,TRUE,\n";
    return texts;
}

struct RenalCase {
    const char* name;
    Values values;
    Values expectedValues;
    TextList expectedMarkers;
    bool success;
    std::vector<ErrorEntry> errors = {};
};

const Values kClean = {{"Age", "30"}, {"RenalSite", "H"}, {"HBV", "NEG"}, {"HCV", "NEG"}, {"HIV", "NEG"}};

Values with(Values values, const Values& more) {
    for (const auto& [name, value] : more) values[name] = value;
    return values;
}

const std::vector<RenalCase> kRecords = {
    {"the modality's first passing rule set gives the HRG", with(kClean, {{"RenalMod", "HD"}}),
     with(kClean, {{"RenalMod", "HD"}, {"RenalAccess", ""}, {"HRG", "LD01A"}}), {"NEG", "NEG", "NEG"}, true},
    {"markers are upper-cased, blanked and gathered hepatitis C first",
     {{"Age", "30"}, {"RenalSite", "H"}, {"RenalMod", "HD"}, {"HBV", "pOs"}, {"HIV", ""}},
     {{"Age", "30"}, {"RenalSite", "H"}, {"RenalMod", "HD"}, {"HBV", "POS"}, {"HCV", ""}, {"HIV", ""},
      {"RenalAccess", ""}, {"HRG", "LD02A"}},
     {"", "POS", ""}, true},
    {"the renal error outcome is a data error", with(kClean, {{"RenalMod", "HD"}, {"RenalSite", "HOME"}}),
     with(kClean, {{"RenalMod", "HD"}, {"RenalSite", "HOME"}, {"RenalAccess", ""}, {"HRG", "UZ01Z"}}),
     {"NEG", "NEG", "NEG"}, false, {plainError("RenalMod", "HD", UZ14, 0)}},
    {"another error outcome writes no HRG and raises nothing",
     with(kClean, {{"RenalMod", "PD"}, {"RenalSite", "HOME"}}),
     with(kClean, {{"RenalMod", "PD"}, {"RenalSite", "HOME"}, {"RenalAccess", ""}}), {"NEG", "NEG", "NEG"}, true},
    {"a modality without rule sets keeps the HRG it had", with(kClean, {{"RenalMod", "TX"}, {"HRG", "LA01A"}}),
     with(kClean, {{"RenalMod", "TX"}, {"RenalAccess", ""}, {"HRG", "LA01A"}}), {"NEG", "NEG", "NEG"}, true},
    {"an invalid record is not given the modality's HRG",
     with(kClean, {{"RenalMod", "HD"}, {"RenalAccess", "PORT"}}),
     with(kClean, {{"RenalMod", "HD"}, {"RenalAccess", "PORT"}, {"HRG", "UZ01Z"}}), {"NEG", "NEG", "NEG"}, false,
     {plainError("RenalAccess", "PORT", IsInvalid, 0)}},
    {"an invalid record still reports the renal error",
     with(kClean, {{"RenalMod", "HD"}, {"RenalSite", "HOME"}, {"HIV", "maybe"}}),
     with(kClean, {{"RenalMod", "HD"}, {"RenalSite", "HOME"}, {"HIV", "MAYBE"}, {"RenalAccess", ""},
                   {"HRG", "UZ01Z"}}),
     {"NEG", "NEG", "MAYBE"}, false,
     {plainError("HIV", "MAYBE", IsInvalid, 0), plainError("RenalMod", "HD", UZ14, 0)}},
    {"a missing modality is blank", kClean, with(kClean, {{"RenalMod", ""}, {"RenalAccess", ""}, {"HRG", "UZ01Z"}}),
     {"NEG", "NEG", "NEG"}, false, {plainError("RenalMod", "", IsBlank, 0)}},
};

void PrintTo(const RenalCase& c, std::ostream* out) { *out << c.name; }

class RenalRecordTest : public ::testing::TestWithParam<RenalCase> {};

TEST_P(RenalRecordTest, GroupsTheRecord) {
    const RenalCase& c = GetParam();
    auto database = testing::loadTables(renalTables());
    RenalProcessor processor;
    ASSERT_TRUE(processor.prepare(*database));

    SpellRecord spell;
    spell.episodes.push_back(episodeWith(c.values));
    EXPECT_TRUE(processor.process(spell));

    const EpisodeRecord& record = spell.episodes.front();
    EXPECT_EQ(record.values, c.expectedValues);
    ASSERT_NE(record.findArray("RenalBBV"), nullptr);
    EXPECT_EQ(*record.findArray("RenalBBV"), c.expectedMarkers);
    EXPECT_EQ(record.errors, c.errors);
    EXPECT_EQ(record.success, c.success);
    EXPECT_EQ(spell.success, c.success);
    EXPECT_TRUE(spell.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Records, RenalRecordTest, ::testing::ValuesIn(kRecords),
                         [](const auto& info) { return testing::caseName(info.param.name); });

TEST(RenalRequestTest, ASpellWithoutRecordsSucceedsInTheCallOnly) {
    auto database = testing::loadTables(renalTables());
    RenalProcessor processor;
    ASSERT_TRUE(processor.prepare(*database));
    SpellRecord spell;
    spell.success = true;
    EXPECT_TRUE(processor.process(spell));
    EXPECT_FALSE(spell.success);
    EXPECT_TRUE(spell.errors.empty());
}

TEST(RenalRequestTest, OneFailedRecordFailsTheSpellOnly) {
    auto database = testing::loadTables(renalTables());
    RenalProcessor processor;
    ASSERT_TRUE(processor.prepare(*database));
    SpellRecord spell;
    spell.episodes.push_back(episodeWith(with(kClean, {{"RenalMod", "PD"}})));
    spell.episodes.push_back(episodeWith(with(kClean, {{"RenalMod", "XX"}})));
    EXPECT_TRUE(processor.process(spell));
    EXPECT_TRUE(spell.episodes[0].success);
    EXPECT_EQ(*spell.episodes[0].findValue("HRG"), "LE01A");
    EXPECT_FALSE(spell.episodes[1].success);
    EXPECT_EQ(*spell.episodes[1].findValue("HRG"), "UZ01Z");
    EXPECT_FALSE(spell.success);
}

TEST(RenalRequestTest, AFieldWhoseListTheTablesLackIsNeitherCheckedNorAdded) {
    testing::TableTexts texts = renalTables();
    texts.validationLists = "Age,30\nRenalMod,HD\nRenalAccess,AVF\nRenalBBV,NEG\n";  // no "RenalSite"
    auto database = testing::loadTables(texts);
    RenalProcessor processor;
    ASSERT_TRUE(processor.prepare(*database));
    Values values = with(kClean, {{"RenalMod", "HD"}});
    values.erase("RenalSite");
    SpellRecord spell;
    spell.episodes.push_back(episodeWith(values));
    EXPECT_TRUE(processor.process(spell));
    EXPECT_EQ(spell.episodes[0].values, with(values, {{"RenalAccess", ""}, {"HRG", "LD01A"}}));
    EXPECT_TRUE(spell.episodes[0].errors.empty());
    EXPECT_TRUE(spell.success);
}

struct UnpreparedCase {
    const char* name;
    bool prepareFirst;
    std::string testing::TableTexts::*table = nullptr;
    std::string text = {};
};

const std::vector<UnpreparedCase> kUnprepared = {
    {"never prepared", false},
    {"no modality triggers", true, &testing::TableTexts::triggers,
     "Component,Kind,Code,RuleSet,HRG,Unused,Gate,Error\nEM,Combination,I 05+T 07,TRUE,VB05Z,,TRUE,\n"},
    {"no approach and site lists", true, &testing::TableTexts::lists, "Positive,POS,1\nHome,HOME,1\n"},
};

TEST(RenalPreparationTest, AnUnpreparedModeAnswersWithItsOwnEntryAndFails) {
    for (const UnpreparedCase& c : kUnprepared) {
        SCOPED_TRACE(c.name);
        testing::TableTexts texts = renalTables();
        if (c.table != nullptr) texts.*c.table = c.text;
        auto database = testing::loadTables(texts);
        RenalProcessor processor;
        if (c.prepareFirst) {
            EXPECT_FALSE(processor.prepare(*database));
        }
        EXPECT_TRUE(processor.inputEpisodeFields().empty());

        SpellRecord spell;
        spell.success = true;  // the mode clears it before anything else
        spell.episodes.push_back(episodeWith(with(kClean, {{"RenalMod", "HD"}})));
        const Values before = spell.episodes[0].values;
        EXPECT_FALSE(processor.process(spell));
        EXPECT_FALSE(spell.success);
        EXPECT_EQ(spell.errors, (std::vector<ErrorEntry>{
                                    messageError("PLUGIN", "Renal Processor has not been initalised")}));
        EXPECT_EQ(spell.episodes[0].values, before);
        EXPECT_TRUE(spell.episodes[0].errors.empty());
    }
}

TEST(RenalPreparationTest, PreparingAgainStartsTheFieldListsAfresh) {
    auto database = testing::loadTables(renalTables());
    RenalProcessor processor;
    ASSERT_TRUE(processor.prepare(*database));
    ASSERT_TRUE(processor.prepare(*database));
    EXPECT_EQ(processor.inputEpisodeFields(),
              (FieldNames{"RenalMod", "RenalSite", "RenalAccess", "HBV", "HCV", "HIV", "Age"}));
    EXPECT_TRUE(processor.outputSpellFields().empty());
    EXPECT_EQ(processor.outputEpisodeFields(), (FieldNames{"HRG"}));
}

}  // namespace
}  // namespace casemix
