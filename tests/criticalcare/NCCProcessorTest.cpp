// Neonatal critical care stays: the weight band, the derived activity
// codes, the dominant code with its HRG and error codes, and the stay's
// success.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CriticalCareRecords.h"
#include "criticalcare/NCCProcessor.h"
#include "criticalcare/NccWeightBand.h"

namespace casemix {
namespace {

using testing::episodeWith;
using testing::itemOf;
using testing::Values;
using testing::with;

struct WeightCase {
    const char* weight;
    const char* band;
};

const std::vector<WeightCase> kWeights = {
    {"1.250", "0001_2000"}, {"2.000", "0001_2000"}, {"2", "0001_2000"},    {"2.001", "2001_9999"},
    {"9.999", "2001_9999"}, {".5", "0001_2000"},    {"5.", "2001_9999"},   {"0.001", "0001_2000"},
    {"002", "0001_2000"},   {"10.000", "10.000"},   {"10", "10"},          {"0", "0"},
    {"0.000", "0.000"},     {"1.2345", "1.2345"},   {"1234", "1234"},      {"1,2", "1,2"},
    {".", "."},             {"", ""},               {"1.2.3", "1.2.3"},    {" 1.5", " 1.5"},
    {"-1.5", "-1.5"},       {"+1.5", "+1.5"},       {"1e0", "1e0"},        {"0x1", "0x1"},
};

TEST(NccWeightBand, BandOfAWeightText) {
    for (const WeightCase& example : kWeights) EXPECT_EQ(weightBand(example.weight), example.band) << example.weight;
}

testing::TableTexts nccTables() {
    testing::TableTexts texts = testing::engineTables();
    texts.validationLists =
        "DISMETH,1\nDISMETH,4\nNCC_CCUF,01\nNCC_CCUF,13\nPerWtBand,0001_2000\nPerWtBand,2001_9999\nPerWtBand,0\n";
    for (int n = 0; n <= 45; ++n) {
        texts.validationLists += "Age_days," + std::to_string(n) + "\n";
        texts.validationLists += "GestLen," + std::to_string(n) + "\n";
    }
    for (const char* code : {"01", "03", "09", "99", "20", "21", "30", "40", "50"})
        texts.validationLists += std::string("CCAC,") + code + "\n";
    texts.lists +=
        "NCCHier,99,0\nNCCHier,01,1\nNCCHier,09,2\nNCCHier,03,3\nNCCHier,20,5\nNCCHier,21,5\nNCCHier,30,5\n"
        "NCCHier,50,\n";
    texts.triggers +=
        "NCC1,CCAC,99,TRUE,XA06Z,,TRUE,\n"
        "NCC1,CCAC,01,TRUE,XA05Z,,TRUE,\n"
        "NCC1,CCAC,09,TRUE,XA04Z,,TRUE,\n"
        "NCC1,CCAC,03,TRUE,XA03Z,,TRUE,\n"
        "NCC1,CCAC,20,TRUE,XA20Z,,TRUE,UZ11\n"
        "NCC1,CCAC,21,TRUE,XA21Z,,TRUE,UZ21\n"
        "NCC1,CCAC,30,TRUE,XA30Z,,TRUE,UZ99\n";
    return texts;
}

// A term baby, a week old, on a day before discharge.
const Values kDay = {{"CCDate", "20200401"}, {"DISDATE", "20200410"}, {"DISMETH", "1"}, {"NCC_CCUF", "01"},
                     {"Age_days", "7"},      {"GestLen", "40"},       {"PerWt", "3.100"}};

class NccProcessing : public ::testing::Test {
protected:
    void SetUp() override {
        tables_ = testing::loadTables(nccTables());
        ASSERT_TRUE(processor_.prepare(*tables_));
    }

    EpisodeRecord processed(const Values& values, const TextList& activities) {
        SpellRecord stay;
        stay.episodes.push_back(episodeWith(values, {{"CCAC", activities}}));
        EXPECT_TRUE(processor_.process(stay));
        EXPECT_TRUE(stay.success) << "the days' faults never fail the stay";
        return std::move(stay.episodes[0]);
    }

    std::unique_ptr<ReferenceDatabase> tables_;
    NCCProcessor processor_;
};

struct DerivedCase {
    const char* name;
    Values more;
    TextList activities;
    TextList expected;
};

const std::vector<DerivedCase> kDerived = {
    {"a term baby a week old adds nothing", {}, {"03"}, {"03"}},
    {"gestation 35 at two days adds 09", {{"GestLen", "35"}, {"Age_days", "2"}}, {"03"}, {"03", "09"}},
    {"gestation 35 at three days does not", {{"GestLen", "35"}, {"Age_days", "3"}}, {"03"}, {"03"}},
    {"gestation 34 at seven days adds 09", {{"GestLen", "34"}, {"Age_days", "7"}}, {"03"}, {"03", "09"}},
    {"gestation 34 at eight days does not", {{"GestLen", "34"}, {"Age_days", "8"}}, {"03"}, {"03"}},
    {"gestation 33 at any age adds 09", {{"GestLen", "33"}, {"Age_days", "45"}}, {"03"}, {"03", "09"}},
    {"a light baby under three days adds 09", {{"Age_days", "1"}, {"PerWt", "1.900"}}, {"03"}, {"03", "09"}},
    {"a light baby of three days does not", {{"Age_days", "3"}, {"PerWt", "1.900"}}, {"03"}, {"03"}},
    {"a heavier baby under three days does not", {{"Age_days", "1"}}, {"03"}, {"03"}},
    {"unit 13 with activity 03 adds 01", {{"NCC_CCUF", "13"}}, {"03"}, {"03", "01"}},
    {"another unit with activity 03 does not", {{"NCC_CCUF", "01"}}, {"03"}, {"03"}},
    {"unit 13 without activity 03 does not", {{"NCC_CCUF", "13"}}, {"09"}, {"09"}},
    {"a discharge by method 4 on the discharge day adds 01", {{"CCDate", "20200410"}, {"DISMETH", "4"}}, {"03"},
     {"03", "01"}},
    {"method 4 before the discharge day does not", {{"DISMETH", "4"}}, {"03"}, {"03"}},
    {"another method on the discharge day does not", {{"CCDate", "20200410"}}, {"03"}, {"03"}},
    {"derived codes come in the order 99, 09, 01",
     {{"GestLen", "30"}, {"CCDate", "20200410"}, {"DISMETH", "4"}}, {}, {"99", "09", "01"}},
};

TEST_F(NccProcessing, DerivedActivityCodes) {
    for (const DerivedCase& example : kDerived) {
        SCOPED_TRACE(example.name);
        EpisodeRecord day = processed(with(kDay, example.more), example.activities);
        EXPECT_EQ(day.arrays.at("CCAC"), example.expected);
        EXPECT_TRUE(day.errors.empty());
    }
}

TEST_F(NccProcessing, ADayWithFaultsGetsNoDerivedCodes) {
    EpisodeRecord day = processed(with(kDay, {{"GestLen", "30"}, {"DISDATE", "2020041"}}), {});
    EXPECT_EQ(day.errors, std::vector<ErrorEntry>{plainError("DISDATE", "2020041", IsInvalid, EpisodeSection)});
    EXPECT_TRUE(day.arrays.at("CCAC").empty());
    EXPECT_EQ(day.values.at("HRG"), "UZ01Z");
    EXPECT_EQ(day.values.at("GroupingMethodFlag"), "U");
    EXPECT_FALSE(day.success);
}

struct WeightReport {
    const char* name;
    std::optional<std::string> weight;
    std::optional<std::string> band;
    std::vector<ErrorEntry> errors;
};

const std::vector<WeightReport> kWeightReports = {
    {"a usable weight", "1.250", "0001_2000", {}},
    {"an unusable weight is reported as the weight", "1,2", "1,2", {plainError("PerWt", "1,2", IsInvalid, EpisodeSection)}},
    {"an unusable weight that the band list holds passes", "0", "0", {}},
    {"an empty weight is blank", "", "", {plainError("PerWt", "", IsBlank, EpisodeSection)}},
    {"no weight derives no band and is blank", std::nullopt, "", {plainError("PerWt", "", IsBlank, EpisodeSection)}},
};

TEST_F(NccProcessing, WeightBandReachesTheHostAsTheWeight) {
    for (const WeightReport& example : kWeightReports) {
        SCOPED_TRACE(example.name);
        Values values = kDay;
        values.erase("PerWt");
        if (example.weight) values["PerWt"] = *example.weight;
        EpisodeRecord day = processed(values, {"03"});
        EXPECT_EQ(day.valueRef("PerWtBand"), example.band);
        EXPECT_EQ(day.errors, example.errors);
        EXPECT_EQ(day.findValue("PerWt") != nullptr, example.weight.has_value()) << "the weight is never added";
    }
}

TEST_F(NccProcessing, ABandGivenWithTheDayStands) {
    EpisodeRecord day = processed(with(kDay, {{"PerWtBand", "2001_9999"}, {"PerWt", "1.000"}, {"Age_days", "1"}}),
                                  {"03"});
    EXPECT_EQ(day.values.at("PerWtBand"), "2001_9999");
    EXPECT_EQ(day.arrays.at("CCAC"), TextList{"03"});
}

struct GroupingCase {
    const char* name;
    TextList activities;
    std::optional<std::string> dominant;
    std::optional<std::string> position;
    std::optional<std::string> hrg;
    std::vector<ErrorEntry> errors = {};
    std::optional<std::string> hrgError = std::nullopt;
};

const std::vector<GroupingCase> kGrouping = {
    {"the highest ranked code dominates", {"01", "03", "09"}, "03", "1", "XA03Z"},
    {"a code ranked 0 dominates", {}, "99", "0", "XA06Z"},
    {"the first of equal ranks dominates", {"03", "21", "20"}, "21", "1", "UZ01Z",
     {indexedError("CCAC", "21", 1, UZ21, EpisodeSection)}},
    {"UZ11 is an error of the dominant code", {"20"}, "20", "0", "UZ01Z",
     {indexedError("CCAC", "20", 0, UZ11, EpisodeSection)}},
    {"another UZ code is kept beside the HRG", {"30", "03"}, "30", "0", "XA30Z", {}, "UZ99"},
    {"a dominant code without rule sets gives no HRG", {"40", "03", "50"}, "03", "1", "XA03Z"},
    {"unranked codes and a rank without value never dominate", {"40", "50"}, std::nullopt, std::nullopt,
     std::nullopt},
};

TEST_F(NccProcessing, DominantCodeAndHrg) {
    for (const GroupingCase& example : kGrouping) {
        SCOPED_TRACE(example.name);
        EpisodeRecord day = processed(kDay, example.activities);
        EXPECT_EQ(itemOf(day, "DomCC"), example.dominant);
        EXPECT_EQ(itemOf(day, "GateTriggerPos"), example.position);
        EXPECT_EQ(itemOf(day, "GateTriggerField"), example.position ? std::optional<std::string>("CCAC") : std::nullopt);
        EXPECT_EQ(itemOf(day, "HRG"), example.hrg);
        EXPECT_EQ(day.errors, example.errors);
        EXPECT_EQ(itemOf(day, "HRG_ERROR"), example.hrgError);
        EXPECT_EQ(itemOf(day, "GroupingMethodFlag"),
                  example.errors.empty() ? std::nullopt : std::optional<std::string>("U"));
        EXPECT_EQ(day.success, example.errors.empty());
    }
}

TEST_F(NccProcessing, OnlyTheStaysOwnErrorsFailIt) {
    SpellRecord stay;
    stay.episodes.push_back(episodeWith(with(kDay, {{"CCDate", ""}}), {{"CCAC", {"03"}}}));
    EXPECT_TRUE(processor_.process(stay));
    EXPECT_FALSE(stay.episodes[0].success);
    EXPECT_TRUE(stay.success);
    stay.addError(plainError("Id", "", IsBlank, SpellSection));
    EXPECT_TRUE(processor_.process(stay));
    EXPECT_FALSE(stay.success);
}

struct UnreadyNccCase {
    testing::UnreadyMode mode;
    TextList activities;  // of a day of 40 weeks' gestation on its first day of life
};

std::vector<UnreadyNccCase> unreadyNccCases() {
    testing::TableTexts withoutTriggers = nccTables();
    withoutTriggers.triggers = testing::withoutRows(withoutTriggers.triggers, "NCC1,");
    testing::TableTexts withoutApproaches = nccTables();
    withoutApproaches.lists = testing::withoutRows(withoutApproaches.lists, "Approach,");
    return {
        // Without a validator the day is not checked, so no code is derived.
        {{"never prepared", std::nullopt}, {}},
        // With one the day is checked and its codes derived, but not grouped.
        {{"tables without the neonatal triggers", withoutTriggers}, {"99", "09"}},
        {{"tables without the approach list", withoutApproaches}, {"99", "09"}},
    };
}

TEST(NccProcessor, AModeNotReadyDerivesTheBandButFailsTheDays) {
    for (const UnreadyNccCase& example : unreadyNccCases()) {
        SCOPED_TRACE(example.mode.name);
        std::vector<EpisodeRecord> days;
        days.push_back(episodeWith(with(kDay, {{"Age_days", "0"}, {"PerWt", "1.500"}})));
        const testing::UnreadyResult stay = testing::processUnready<NCCProcessor>(example.mode, std::move(days));
        const EpisodeRecord& day = stay.days[0];
        EXPECT_EQ(day.values.at("PerWtBand"), "0001_2000");
        EXPECT_EQ(day.arrays.at("CCAC"), example.activities);
        EXPECT_EQ(itemOf(day, "DomCC"), std::nullopt);
        EXPECT_EQ(itemOf(day, "HRG"), "UZ01Z");
        EXPECT_EQ(itemOf(day, "GroupingMethodFlag"), "U");
        EXPECT_TRUE(day.errors.empty()) << "no entry is made up for the mode";
        EXPECT_FALSE(day.success);
        EXPECT_FALSE(stay.success) << "a mode that cannot group reports no stay as grouped";
    }
}

}  // namespace
}  // namespace casemix
