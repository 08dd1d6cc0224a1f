// Paediatric critical care stays: the checks of each day, the normalised
// activity codes and discharge method, the dominant code and its HRG, and
// the rules that run across the days of a stay.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CriticalCareRecords.h"
#include "criticalcare/PCCProcessor.h"

namespace casemix {
namespace {

using testing::episodeWith;
using testing::itemOf;
using testing::Values;
using testing::with;

testing::TableTexts pccTables() {
    testing::TableTexts texts = testing::engineTables();
    texts.validationLists = "PCC_CCUF,01\nDISMETH,1\nDISMETH,4\nDISMETH,9\nDISMETH,41\nICD,A01\nOPCS,X01\nOPCS,X02\n";
    for (const char* code : {"13", "52", "53", "57", "58", "60", "70", "80", "99"})
        texts.validationLists += std::string("CCAC,") + code + "\n";
    texts.lists +=
        "PCCHier,52,5\nPCCHier,53,5\nPCCHier,57,6\nPCCHier,58,6\nPCCHier,13,3\nPCCHier,60,2\nPCCHier,99,1\n"
        "PCCHier,70,0\nPCCHier,80,1\nRefine,X02,1\n";
    texts.ruleDefs += "WITH_X02,DataItemInList,Procedure,1,9,0,Refine\n";
    texts.triggers +=
        "PCC1,CCAC,52,TRUE,XB06Z,,TRUE,\n"
        "PCC1,CCAC,53,TRUE,XB06Z,,TRUE,\n"
        "PCC1,CCAC,57,TRUE,XB05Z,,TRUE,\n"
        "PCC1,CCAC,58,TRUE,XB04Z,,TRUE,\n"
        "PCC1,CCAC,13,TRUE,XB07Z,,TRUE,\n"
        "PCC1,CCAC,60,TRUE,XB09Z,,TRUE,UZ99\n"
        "PCC1,CCAC,99,TRUE,XB99Z,,TRUE,\n"
        "PCC2,HRG6,XB07,WITH_X02,XB07A,,TRUE,\n";
    return texts;
}

const Values kDay = {
    {"CCDate", "20200401"}, {"DISDATE", "20200801"}, {"DISMETH", "1"}, {"PCC_CCUF", "01"}};

EpisodeRecord dayWith(const TextList& activities, const Values& more = {}) {
    return episodeWith(with(kDay, more), {{"CCAC", activities}});
}

// Runs of identical days, so long stays read as a few lines.
struct Days {
    int count;
    TextList activities;
    Values more = {};
};

class PccProcessing : public ::testing::Test {
protected:
    void SetUp() override {
        tables_ = testing::loadTables(pccTables());
        ASSERT_TRUE(processor_.prepare(*tables_));
    }

    void process(SpellRecord& stay) { EXPECT_TRUE(processor_.process(stay)); }

    std::vector<EpisodeRecord> processed(const std::vector<Days>& runs) {
        SpellRecord stay;
        for (const Days& run : runs)
            for (int d = 0; d < run.count; ++d) stay.episodes.push_back(dayWith(run.activities, run.more));
        process(stay);
        return std::move(stay.episodes);
    }

    std::unique_ptr<ReferenceDatabase> tables_;
    PCCProcessor processor_;
};

struct ActivityStay {
    const char* name;
    std::vector<TextList> days;
    std::vector<TextList> expected;
};

const std::vector<ActivityStay> kActivityStays = {
    {"13 on eight days is kept on seven",
     {{"13"}, {"13"}, {"13"}, {"13"}, {"13"}, {"13"}, {"13"}, {"13"}},
     {{"13"}, {"13"}, {"13"}, {"13"}, {"13"}, {"13"}, {"13"}, {"", "99"}}},
    {"a dropped 13 beside another code leaves that code",
     {{"13"}, {"13"}, {"13"}, {"13"}, {"13"}, {"13"}, {"13"}, {"13", "52"}},
     {{"13"}, {"13"}, {"13"}, {"13"}, {"13"}, {"13"}, {"13"}, {"", "52"}}},
    {"days kept 13 count, not consecutive days",
     {{"13"}, {"52"}, {"13", "13"}, {"52"}, {"13"}, {"13"}, {"13"}, {"13"}, {"13"}, {"13"}},
     {{"13"}, {"52"}, {"13", "13"}, {"52"}, {"13"}, {"13"}, {"13"}, {"13"}, {"13"}, {"", "99"}}},
    {"a day without activity or with empty codes only",
     {{}, {"", ""}},
     {{"99"}, {"", "", "99"}}},
};

TEST_F(PccProcessing, ActivityCodesAcrossTheStay) {
    for (const ActivityStay& example : kActivityStays) {
        SCOPED_TRACE(example.name);
        SpellRecord stay;
        for (const TextList& activities : example.days) stay.episodes.push_back(dayWith(activities));
        process(stay);
        ASSERT_EQ(stay.episodes.size(), example.expected.size());
        for (size_t d = 0; d < example.expected.size(); ++d)
            EXPECT_EQ(stay.episodes[d].arrays.at("CCAC"), example.expected[d]) << "day " << d + 1;
        EXPECT_TRUE(stay.success);
    }
}

TEST_F(PccProcessing, TheEighthDayOf13GroupsWithoutIt) {
    std::vector<EpisodeRecord> days = processed({{7, {"13"}}, {1, {"13"}}});
    EXPECT_EQ(days[6].values.at("HRG"), "XB07Z");
    EXPECT_EQ(days[7].values.at("HRG"), "XB99Z");
    EXPECT_EQ(days[7].values.at("DomCC"), "99");
}

struct RunCase {
    const char* name;
    std::vector<Days> stay;
    const char* lastHrg;
    TextList lastActivities;
};

const std::vector<RunCase> kRuns = {
    {"ninety days of 52 keep it", {{90, {"52"}}}, "XB06Z", {"52"}},
    {"the 91st day of 52 groups as 57", {{91, {"52"}}}, "XB05Z", {"57"}},
    {"the 91st day of 53 groups as 58", {{91, {"53"}}}, "XB04Z", {"58"}},
    {"another HRG breaks the run", {{90, {"52"}}, {1, {"60"}}, {1, {"52"}}}, "XB06Z", {"52"}},
    {"another dominant code with the same HRG breaks the run", {{90, {"52"}}, {1, {"53"}}, {1, {"52"}}}, "XB06Z",
     {"52"}},
    {"a day with faults is not grouped and does not break the run",
     {{90, {"52"}}, {1, {"52"}, {{"CCDate", ""}}}, {1, {"52"}}}, "XB05Z", {"57"}},
    {"a day without a dominant code does not break the run", {{90, {"52"}}, {1, {"70"}}, {1, {"52"}}}, "XB05Z",
     {"57"}},
    {"every 52 of the day is replaced and the day regrouped", {{90, {"52"}}, {1, {"52", "53", "52"}}}, "XB05Z",
     {"57", "53", "57"}},
    {"a run is broken when 52 is not the dominant code", {{90, {"52"}}, {1, {"53", "52"}}, {1, {"52"}}}, "XB06Z",
     {"52"}},
    {"the two runs count apart", {{45, {"52"}}, {46, {"53"}}, {1, {"53"}}}, "XB06Z", {"53"}},
};

TEST_F(PccProcessing, LongRunsOfXB06Z) {
    for (const RunCase& example : kRuns) {
        SCOPED_TRACE(example.name);
        std::vector<EpisodeRecord> days = processed(example.stay);
        EpisodeRecord& last = days.back();
        EXPECT_EQ(last.valueRef("HRG"), example.lastHrg);
        EXPECT_EQ(last.arrays.at("CCAC"), example.lastActivities);
    }
}

TEST_F(PccProcessing, EveryDayFromThe91stOfARunIsRegrouped) {
    std::vector<EpisodeRecord> days = processed({{95, {"52"}}});
    for (size_t d = 0; d < days.size(); ++d) {
        const bool longStay = d >= 90;
        EXPECT_EQ(days[d].values.at("HRG"), longStay ? "XB05Z" : "XB06Z") << "day " << d + 1;
        EXPECT_EQ(days[d].values.at("DomCC"), longStay ? "57" : "52") << "day " << d + 1;
        EXPECT_EQ(days[d].arrays.at("CCAC"), TextList{longStay ? "57" : "52"}) << "day " << d + 1;
    }
}

TEST_F(PccProcessing, ADayWithFaultsFailsTheStay) {
    SpellRecord stay;
    stay.episodes.push_back(dayWith({"52"}, {{"CCDate", ""}}));
    stay.episodes.push_back(dayWith({"52"}));
    process(stay);
    const EpisodeRecord& faulty = stay.episodes[0];
    EXPECT_EQ(faulty.errors, std::vector<ErrorEntry>{plainError("CCDate", "", IsBlank, EpisodeSection)});
    EXPECT_EQ(faulty.values.at("HRG"), "UZ01Z");
    EXPECT_EQ(faulty.findValue("DomCC"), nullptr) << "a day with faults is not grouped";
    EXPECT_FALSE(faulty.success);
    EXPECT_TRUE(stay.episodes[1].success);
    EXPECT_FALSE(stay.success);
}

struct DischargeCase {
    const char* name;
    Values values;
    Values expected;  // the three items after processing
};

const std::vector<DischargeCase> kDischarges = {
    {"4 before the discharge day becomes 9", {{"DISMETH", "4"}}, {{"DISMETH", "9"}, {"CCDate", "20200401"},
                                                                   {"DISDATE", "20200801"}}},
    {"4 on the discharge day stays", {{"DISMETH", "4"}, {"CCDate", "20200801"}},
     {{"DISMETH", "4"}, {"CCDate", "20200801"}, {"DISDATE", "20200801"}}},
    {"a longer code beginning with 4 stays", {{"DISMETH", "41"}},
     {{"DISMETH", "41"}, {"CCDate", "20200401"}, {"DISDATE", "20200801"}}},
};

TEST_F(PccProcessing, DischargeMethodOfTheDay) {
    for (const DischargeCase& example : kDischarges) {
        SCOPED_TRACE(example.name);
        std::vector<EpisodeRecord> days = processed({{1, {"52"}, example.values}});
        for (const auto& [name, value] : example.expected) EXPECT_EQ(days[0].values.at(name), value) << name;
    }
}

TEST_F(PccProcessing, TheDischargeRewriteReadsAbsentDatesAsEmpty) {
    SpellRecord stay;
    stay.episodes.push_back(episodeWith({{"DISMETH", "4"}, {"PCC_CCUF", "01"}}, {{"CCAC", {"52"}}}));
    process(stay);
    const EpisodeRecord& day = stay.episodes[0];
    EXPECT_EQ(day.values.at("DISMETH"), "4") << "two empty dates are the same day";
    EXPECT_EQ(day.values.at("CCDate"), "");
    EXPECT_EQ(day.values.at("DISDATE"), "");
    EXPECT_EQ(day.errors.size(), 2u);
}

struct DominanceCase {
    const char* name;
    TextList activities;
    TextList procedures;
    std::optional<std::string> dominant;
    std::optional<std::string> position;
    std::optional<std::string> hrg;
    std::optional<std::string> hrgError = std::nullopt;
};

const std::vector<DominanceCase> kDominance = {
    {"the highest ranked code dominates", {"60", "52"}, {}, "52", "1", "XB06Z"},
    {"the first of equal ranks dominates", {"60", "53", "52"}, {}, "53", "1", "XB06Z"},
    {"codes ranked 0 never dominate", {"70"}, {}, std::nullopt, std::nullopt, std::nullopt},
    {"a dominant code without rule sets leaves the HRG empty", {"80"}, {}, "80", "0", ""},
    {"an error code of the entry is kept beside the HRG", {"60"}, {}, "60", "0", "XB09Z", "UZ99"},
    {"the first four characters of the HRG select its refinement", {"13"}, {"x02"}, "13", "0", "XB07A"},
    {"a refinement that does not match keeps the HRG", {"13"}, {"X01"}, "13", "0", "XB07Z"},
};

TEST_F(PccProcessing, DominantCodeAndHrg) {
    for (const DominanceCase& example : kDominance) {
        SCOPED_TRACE(example.name);
        SpellRecord stay;
        stay.episodes.push_back(episodeWith(kDay, {{"CCAC", example.activities}, {"Procedure", example.procedures}}));
        process(stay);
        const EpisodeRecord& day = stay.episodes[0];
        EXPECT_EQ(itemOf(day, "DomCC"), example.dominant);
        EXPECT_EQ(itemOf(day, "GateTriggerPos"), example.position);
        EXPECT_EQ(itemOf(day, "GateTriggerField"),
                  example.position ? std::optional<std::string>("Procedure") : std::nullopt);
        EXPECT_EQ(itemOf(day, "HRG"), example.hrg);
        EXPECT_EQ(itemOf(day, "HRG_ERROR"), example.hrgError);
        EXPECT_TRUE(day.errors.empty());
        EXPECT_TRUE(day.success);
    }
}

TEST_F(PccProcessing, CodesAreUpperCasedBeforeValidation) {
    SpellRecord stay;
    stay.episodes.push_back(episodeWith(kDay, {{"CCAC", {"52"}}, {"Procedure", {"x01", "x9"}}, {"Diagnosis", {"a01"}}}));
    process(stay);
    const EpisodeRecord& day = stay.episodes[0];
    EXPECT_EQ(day.arrays.at("Procedure"), (TextList{"X01", "X9"}));
    EXPECT_EQ(day.arrays.at("Diagnosis"), TextList{"A01"});
    EXPECT_EQ(day.errors, std::vector<ErrorEntry>{indexedError("Procedure", "X9", 1, IsInvalid, EpisodeSection)});
}

struct UnreadyPccCase {
    testing::UnreadyMode mode;
    Values day;
};

std::vector<UnreadyPccCase> unreadyPccCases() {
    testing::TableTexts withoutRefinements = pccTables();
    withoutRefinements.triggers = testing::withoutRows(withoutRefinements.triggers, "PCC2,");
    testing::TableTexts withoutApproaches = pccTables();
    withoutApproaches.lists = testing::withoutRows(withoutApproaches.lists, "Approach,");
    testing::TableTexts withoutHierarchy = pccTables();
    withoutHierarchy.lists = testing::withoutRows(withoutHierarchy.lists, "PCCHier,");
    return {
        // Nothing is checked without a validator: the blank day raises no entry.
        {{"never prepared", std::nullopt}, with(kDay, {{"DISMETH", "4"}, {"CCDate", ""}})},
        {{"tables without the refinements", withoutRefinements}, with(kDay, {{"DISMETH", "4"}})},
        {{"tables without the approach list", withoutApproaches}, with(kDay, {{"DISMETH", "4"}})},
        {{"tables without the hierarchy", withoutHierarchy}, with(kDay, {{"DISMETH", "4"}})},
    };
}

TEST(PccProcessor, AModeNotReadyNormalisesTheDaysButFailsThem) {
    for (const UnreadyPccCase& example : unreadyPccCases()) {
        SCOPED_TRACE(example.mode.name);
        std::vector<EpisodeRecord> days;
        days.push_back(episodeWith(example.day));
        days.push_back(episodeWith(example.day, {{"CCAC", {"52"}}}));
        const testing::UnreadyResult stay = testing::processUnready<PCCProcessor>(example.mode, std::move(days));
        for (const EpisodeRecord& day : stay.days) {
            EXPECT_EQ(day.values.at("DISMETH"), "9");
            EXPECT_EQ(day.findValue("DomCC"), nullptr);
            EXPECT_EQ(itemOf(day, "HRG"), "UZ01Z");
            EXPECT_TRUE(day.errors.empty()) << "no entry is made up for the mode";
            EXPECT_FALSE(day.success);
        }
        EXPECT_EQ(stay.days[0].arrays.at("CCAC"), TextList{"99"});
        EXPECT_EQ(stay.days[1].arrays.at("CCAC"), TextList{"52"});
        EXPECT_FALSE(stay.success);
    }
}

}  // namespace
}  // namespace casemix
