// Adult critical care periods: validation with substitutes, the gathered
// day counts, the unit function's HRG, and the period's length and flag.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CriticalCareRecords.h"
#include "criticalcare/ACCProcessor.h"

namespace casemix {
namespace {

using testing::episodeWith;
using testing::itemOf;
using testing::Values;
using testing::with;

testing::TableTexts accTables() {
    testing::TableTexts texts = testing::engineTables();
    texts.validationLists = "ACC_CCUF,01\nACC_CCUF,02\nACC_CCUF,03\n";
    for (int days = 0; days <= 31; ++days) texts.validationLists += "ACCDays," + std::to_string(days) + "\n";
    texts.triggers +=
        "ACC1,ACC_CCUF,01,TRUE,XC01Z,,TRUE,\n"
        "ACC1,ACC_CCUF,02,TRUE,XC02Z,,TRUE,UZ13\n";
    return texts;
}

class AccProcessing : public ::testing::Test {
protected:
    void SetUp() override {
        tables_ = testing::loadTables(accTables());
        ASSERT_TRUE(processor_.prepare(*tables_));
    }

    EpisodeRecord processed(const Values& values) {
        SpellRecord spell;
        spell.episodes.push_back(episodeWith(values));
        EXPECT_TRUE(processor_.process(spell));
        EXPECT_EQ(spell.success, spell.episodes[0].success);
        return std::move(spell.episodes[0]);
    }

    std::unique_ptr<ReferenceDatabase> tables_;
    ACCProcessor processor_;
};

const Values kTenDays = {{"ACC_CCUF", "01"},         {"CC_Start_Date", "20200401"}, {"CC_Discharge_Date", "20200410"},
                         {"BCSD", "0"},              {"ACSD", "0"},                 {"BRSD", "0"},
                         {"ARSD", "0"},              {"RSD", "0"},                  {"NSD", "0"},
                         {"DSD", "0"},               {"LSD", "0"},                  {"CCL2D", "0"},
                         {"CCL3D", "0"}};

struct PeriodCase {
    const char* name;
    Values values;
    const char* calculatedDays;
    bool flagged;
};

const std::vector<PeriodCase> kPeriods = {
    {"counts within a ten-day period", kTenDays, "10", false},
    {"levels add up to more than the period", with(kTenDays, {{"CCL2D", "6"}, {"CCL3D", "5"}}), "10", true},
    {"levels fill the period exactly", with(kTenDays, {{"CCL2D", "5"}, {"CCL3D", "5"}}), "10", false},
    {"respiratory support beyond the period and the levels",
     with(kTenDays, {{"BRSD", "6"}, {"ARSD", "5"}, {"CCL2D", "6"}, {"CCL3D", "5"}}), "10", true},
    {"respiratory support beyond the levels though both fit",
     with(kTenDays, {{"CC_Discharge_Date", "20200430"}, {"BRSD", "3"}, {"ARSD", "2"}, {"CCL2D", "1"}, {"CCL3D", "1"}}),
     "30", true},
    {"a discharge before the start", with(kTenDays, {{"CC_Discharge_Date", "20200331"}}), "-1", true},
    {"a discharge before the start with counts", with(kTenDays, {{"CC_Discharge_Date", "20200331"}, {"CCL2D", "3"}}),
     "-1", true},
    {"an invalid discharge date", with(kTenDays, {{"CC_Discharge_Date", "20200431"}}), "-1", true},
    {"an empty start date", with(kTenDays, {{"CC_Start_Date", ""}}), "-1", true},
    {"a seven-character start date counts as the same day", with(kTenDays, {{"CC_Start_Date", "2020040"}}), "1", false},
    {"a one-day period", with(kTenDays, {{"CC_Discharge_Date", "20200401"}, {"CCL3D", "1"}}), "1", false},
};

TEST_F(AccProcessing, PeriodLengthAndFlag) {
    for (const PeriodCase& period : kPeriods) {
        SCOPED_TRACE(period.name);
        EpisodeRecord episode = processed(period.values);
        EXPECT_EQ(episode.valueRef("Calc_CC_Days"), period.calculatedDays);
        const std::string* flag = episode.findValue("Flag");
        if (period.flagged) {
            ASSERT_NE(flag, nullptr);
            EXPECT_EQ(*flag, "F");
        } else {
            EXPECT_EQ(flag, nullptr);
        }
        EXPECT_TRUE(episode.success);
        EXPECT_EQ(episode.valueRef("HRG"), "XC01Z");
    }
}

TEST_F(AccProcessing, AFlagGivenWithThePeriodIsNeverCleared) {
    EpisodeRecord episode = processed(with(kTenDays, {{"Flag", "X"}}));
    EXPECT_EQ(episode.valueRef("Flag"), "X");
    episode = processed(with(kTenDays, {{"Flag", "X"}, {"CCL2D", "11"}}));
    EXPECT_EQ(episode.valueRef("Flag"), "F");
}

TEST_F(AccProcessing, AbsentDatesAreNotAddedAndAbsentSummedCountsAre) {
    EpisodeRecord episode = processed({{"ACC_CCUF", "01"}, {"CC_Start_Date", "20200401"}, {"RSD", "4"}});
    EXPECT_EQ(episode.valueRef("Calc_CC_Days"), "-1");
    EXPECT_EQ(episode.valueRef("Flag"), "F");
    EXPECT_EQ(episode.findValue("CC_Discharge_Date"), nullptr);
    EXPECT_EQ(episode.arrays.at("ACCDays"), (TextList{"", "", "", "", "4", "", "", "", "", ""}));
    // The summed counts are read as they stand; the others only gathered.
    for (const char* summed : {"BRSD", "ARSD", "CCL2D", "CCL3D"}) EXPECT_EQ(episode.valueRef(summed), "") << summed;
    for (const char* gathered : {"BCSD", "ACSD", "NSD", "DSD", "LSD"})
        EXPECT_EQ(episode.findValue(gathered), nullptr) << gathered;
    EXPECT_TRUE(episode.success);
}

TEST_F(AccProcessing, AnInvalidCountIsReplacedBeforeItIsGathered) {
    EpisodeRecord episode = processed(with(kTenDays, {{"BRSD", "x"}, {"NSD", "40"}}));
    EXPECT_EQ(episode.errors, (std::vector<ErrorEntry>{plainError("BRSD", "x", IsInvalid, EpisodeSection),
                                                        plainError("NSD", "40", IsInvalid, EpisodeSection)}));
    EXPECT_EQ(episode.arrays.at("ACCDays"), (TextList{"0", "0", "0", "0", "0", "40", "0", "0", "0", "0"}));
    EXPECT_EQ(episode.valueRef("BRSD"), "0");
    EXPECT_EQ(episode.valueRef("HRG"), "UZ01Z");
    EXPECT_FALSE(episode.success);
}

struct UnitFunctionCase {
    const char* name;
    const char* unitFunction;
    std::optional<std::string> hrg;
    std::vector<ErrorEntry> errors;
};

const std::vector<UnitFunctionCase> kUnitFunctions = {
    {"a unit function with a trigger list", "01", "XC01Z", {}},
    {"a unit function without one leaves the HRG unwritten", "03", std::nullopt, {}},
    {"a grouping error of the unit function", "02", "UZ01Z", {plainError("ACC_CCUF", "02", UZ13, EpisodeSection)}},
    {"a unit function outside its list", "07", "UZ01Z", {plainError("ACC_CCUF", "07", IsInvalid, EpisodeSection)}},
    {"a blank unit function", "", "UZ01Z", {plainError("ACC_CCUF", "", IsBlank, EpisodeSection)}},
};

TEST_F(AccProcessing, UnitFunctionGivesTheHrg) {
    for (const UnitFunctionCase& example : kUnitFunctions) {
        SCOPED_TRACE(example.name);
        EpisodeRecord episode = processed(with(kTenDays, {{"ACC_CCUF", example.unitFunction}}));
        const std::string* hrg = episode.findValue("HRG");
        EXPECT_EQ(hrg == nullptr ? std::nullopt : std::optional<std::string>(*hrg), example.hrg);
        EXPECT_EQ(episode.errors, example.errors);
        EXPECT_EQ(episode.success, example.errors.empty());
    }
}

TEST(AccProcessor, AStayWithoutPeriodsIsASuccess) {
    auto tables = testing::loadTables(accTables());
    ACCProcessor processor;
    ASSERT_TRUE(processor.prepare(*tables));
    SpellRecord spell;
    EXPECT_TRUE(processor.process(spell));
    EXPECT_TRUE(spell.success);
    EXPECT_TRUE(spell.values.empty());
}

std::vector<testing::UnreadyMode> unreadyAccModes() {
    testing::TableTexts withoutTriggers = accTables();
    withoutTriggers.triggers = testing::TableTexts{}.triggers;
    testing::TableTexts withoutApproaches = accTables();
    withoutApproaches.lists = testing::withoutRows(withoutApproaches.lists, "Approach,");
    return {
        {"never prepared", std::nullopt},
        {"tables without the unit function triggers", withoutTriggers},
        {"tables without the approach list", withoutApproaches},
    };
}

TEST(AccProcessor, AModeNotReadyStillMeasuresThePeriodButFailsIt) {
    for (const testing::UnreadyMode& mode : unreadyAccModes()) {
        SCOPED_TRACE(mode.name);
        std::vector<EpisodeRecord> periods;
        periods.push_back(episodeWith(with(kTenDays, {{"CCL2D", "12"}})));
        const testing::UnreadyResult spell = testing::processUnready<ACCProcessor>(mode, std::move(periods));
        const EpisodeRecord& episode = spell.days[0];
        EXPECT_EQ(episode.values.at("Calc_CC_Days"), "10");
        EXPECT_EQ(episode.values.at("Flag"), "F");
        EXPECT_EQ(episode.arrays.at("ACCDays").size(), 10u);
        EXPECT_EQ(itemOf(episode, "HRG"), "UZ01Z");
        EXPECT_TRUE(episode.errors.empty()) << "no entry is made up for the mode";
        EXPECT_FALSE(episode.success);
        EXPECT_FALSE(spell.success);
    }
}

}  // namespace
}  // namespace casemix
