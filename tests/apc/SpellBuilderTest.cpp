#include "apc/SpellBuilder.h"

#include <gtest/gtest.h>

#include <vector>

#include "ApcFixture.h"
#include "apc/SpellProcedureList.h"

namespace casemix::testing {
namespace {

struct EpisodeInput {
    TextList procedures;
    TextList diagnoses;
    const char* traumaHrg = nullptr;  // nullptr: no "TraumaHRG"
};

// Two or three episodes told apart by "SEX" ("1", "2", "3"), which the spell copies from its dominant episode.
class SpellBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        database = loadTables(apcTables());
        ASSERT_TRUE(builder.prepare(*database));
    }

    void build(const std::vector<EpisodeInput>& inputs) {
        spell.episodes.reserve(inputs.size());
        for (size_t i = 0; i < inputs.size(); ++i) {
            EpisodeRecord& episode = spell.episodes.emplace_back();
            const std::string number = std::to_string(i + 1);
            fill(episode, {{"SEX", number.c_str()}},
                 {{"Procedure", inputs[i].procedures}, {"Diagnosis", inputs[i].diagnoses}});
            if (inputs[i].traumaHrg) episode.setValue("TraumaHRG", inputs[i].traumaHrg);
        }
        assembleSpellProcedures(spell);
        ASSERT_TRUE(builder.apply(spell));
    }

    std::unique_ptr<ReferenceDatabase> database;
    SpellBuilder builder;
    SpellRecord spell;
};

struct DominantCase {
    const char* name;
    std::vector<EpisodeInput> episodes;
    const char* dominantSex;
    TextList diagnoses;  // the spell's, after cleaning
};

void PrintTo(const DominantCase& c, std::ostream* out) { *out << c.name; }

// Procedure ranks: A011 5, W011 4, B011 3, C011 2. Diagnosis ranks: K022 20000, K021 9999, I219 7, J189 4,
// S720 2.
const DominantCase kDominantCases[] = {
    {"HighestProcedureRankWins", {{{"B011"}, {"J189"}}, {{"A011"}, {"K011"}}}, "2", {"K011", "J189"}},
    {"ProcedureRankTieKeepsTheEarlierEpisode", {{{"B011"}, {"K011"}}, {{"B011"}, {"I219"}}}, "1", {"K011", "I219"}},
    {"WeakProcedureRankFallsToDiagnoses", {{{"C011"}, {"J189", "K011"}}, {{"C011"}, {"I219"}}}, "2",
     {"I219", "J189", "K011"}},
    {"TraumaOnTheFirstEpisodeOutranksProcedures", {{{}, {"S720"}, "HT01Z"}, {{"A011"}, {"I219"}}}, "1",
     {"S720", "I219"}},
    {"EmptyTraumaHrgDoesNotCount", {{{}, {"S720"}, ""}, {{"A011"}, {"I219"}}}, "2", {"I219", "S720"}},
    {"TraumaOnALaterEpisodeDoesNotCount", {{{}, {"J189"}}, {{}, {"S720"}, "HT01Z"}}, "1", {"J189", "S720"}},
    {"DiagnosisRankTieKeepsTheEarlierEpisode", {{{}, {"J189", "K011"}}, {{}, {"J189", "K012"}}}, "1",
     {"J189", "K011", "", "K012"}},
    // A diagnosis rank of 9999 or more ends the hierarchy's say for the episodes after it.
    {"DiagnosisRankOf9999StopsTheHierarchy", {{{}, {"K021"}}, {{}, {"K022"}}, {{}, {"I219"}}}, "1",
     {"K021", "K022", "I219"}},
    {"NothingRankedChoosesTheFirstEpisode", {{{}, {"K011"}}, {{}, {"K012"}}}, "1", {"K011", "K012"}},
    {"EpisodeWithoutDiagnosesLeavesOnePlaceholder", {{{}, {}}, {{}, {}}, {{}, {"J189"}}}, "3", {"J189", ""}},
};

class DominantEpisodeTest : public SpellBuilderTest, public ::testing::WithParamInterface<DominantCase> {};

TEST_P(DominantEpisodeTest, ChoosesTheDominantEpisodeAndOrdersDiagnoses) {
    const DominantCase& c = GetParam();
    build(c.episodes);
    EXPECT_EQ(valueOr(spell, "SEX"), c.dominantSex);
    for (const EpisodeRecord& episode : spell.episodes) {
        const bool dominant = valueOr(episode, "SEX") == c.dominantSex;
        EXPECT_EQ(valueOr(episode, "SpellReportFlag"), dominant ? "1" : "<absent>");
    }
    ASSERT_NE(spell.findArray("Diagnosis"), nullptr);
    EXPECT_EQ(*spell.findArray("Diagnosis"), c.diagnoses);
}

INSTANTIATE_TEST_SUITE_P(Cases, DominantEpisodeTest, ::testing::ValuesIn(kDominantCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct PncoCase {
    const char* name;
    std::vector<TextList> diagnoses;
    TextList expected;
    const char* primary;  // "PDiag": the dominant episode's first diagnosis, before cleaning
};

void PrintTo(const PncoCase& c, std::ostream* out) { *out << c.name; }

// R69X is the only PNCO code.
const PncoCase kPncoCases[] = {
    {"KeptWhileEveryEpisodeHasOne", {{"R69X", "I219"}, {"J189", "R69X"}}, {"J189", "R69X", "R69X", "I219"}, "J189"},
    {"ClearedWhenAnEpisodeHasNone", {{"R69X", "I219"}, {"J189"}}, {"J189", "", "I219"}, "J189"},
    {"ClearedInFirstPlaceToo", {{"R69X"}, {"K011"}}, {"", "K011"}, "R69X"},
    {"ClearedWhenAnEpisodeHasNoDiagnosis", {{"R69X"}, {}}, {""}, "R69X"},
};

class PncoCleaningTest : public SpellBuilderTest, public ::testing::WithParamInterface<PncoCase> {};

TEST_P(PncoCleaningTest, ClearsPncoCodesOnlyWhenSomeEpisodeLacksThem) {
    const PncoCase& c = GetParam();
    std::vector<EpisodeInput> inputs;
    for (const TextList& diagnoses : c.diagnoses) inputs.push_back({{}, diagnoses});
    build(inputs);
    EXPECT_EQ(*spell.findArray("Diagnosis"), c.expected);
    EXPECT_EQ(valueOr(spell, "PDiag"), c.primary);
}

INSTANTIATE_TEST_SUITE_P(Cases, PncoCleaningTest, ::testing::ValuesIn(kPncoCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpellBuilderTest, CopiesDescriptiveItemsFromFirstDominantAndLastEpisode) {
    spell.episodes.reserve(3);
    spell.episodes.push_back(makeEpisode({{"ADMIMETH", "21"}, {"ADMISORC", "51"}, {"CLASSPAT", "2"}, {"Age", "40"},
                                          {"DISMETH", "9"}, {"EpiDur", "3"}, {"EpiDurValue", "5"},
                                          {"CRITICALCAREDAYS", "2"}},
                                         {{"Diagnosis", {"K011"}}, {"UnbundledHRG", {"UCHEM1"}}}));
    spell.episodes.push_back(makeEpisode({{"Age", "41"}, {"SEX", "2"}, {"CLASSPAT", "1"}, {"TRETSPEF", "315"},
                                          {"EpiDur", "4"}, {"EpiDurValue", "x"}},
                                         {{"Diagnosis", {"I219", "J189"}}}));
    spell.episodes.push_back(makeEpisode({{"DISMETH", "1"}, {"DISDEST", "19"}, {"EpiDur", "2"},
                                          {"CRITICALCAREDAYS", ""}},
                                         {{"Diagnosis", {"K012"}}, {"UnbundledHRG", {"UREH1*2", "USPC1A*1"}}}));
    assembleSpellProcedures(spell);
    ASSERT_TRUE(builder.apply(spell));

    const std::pair<const char*, const char*> expected[] = {
        {"ADMIMETH", "21"}, {"ADMISORC", "51"}, {"PSSCLASSPAT", "2"}, {"PSSAge", "40"},  // first episode
        {"Age", "41"}, {"SEX", "2"}, {"CLASSPAT", "1"}, {"TRETSPEF", "315"}, {"MAINSPEF", ""}, {"NEOCARE", ""},
        {"PDiag", "I219"}, {"SDiag", "J189"},                                           // dominant episode
        {"DISMETH", "1"}, {"DISDEST", "19"},                                            // last episode
        {"EpiDur", "9"}, {"SpellEpiDurValue", "5"}, {"CRITICALCAREDAYS", "2"}, {"SpellReportingEpiDur", "9"}};
    for (const auto& [item, value] : expected) EXPECT_EQ(valueOr(spell, item), value) << item;
    EXPECT_EQ(*spell.findArray("UnbundledHRG"), (TextList{"UCHEM1", "UREH1*2", "USPC1A*1"}));
    // Copying an item the dominant episode lacks does not create it there.
    EXPECT_EQ(spell.episodes[1].findValue("MAINSPEF"), nullptr);
}

struct ReportingCase {
    const char* name;
    const char* dominantClass;
    const char* firstDuration;
    const char* secondDuration;
    const char* duration;
    const char* reporting;
};

void PrintTo(const ReportingCase& c, std::ostream* out) { *out << c.name; }

const ReportingCase kReportingCases[] = {
    {"ZeroDayOrdinaryAdmissionReportsOneDay", "1", "0", "0", "0", "1"},
    {"ZeroDayDayCaseReportsZero", "2", "0", "0", "0", "0"},
    {"OtherwiseTheSummedDuration", "1", "3", "4", "7", "7"},
    {"SumsDoNotOverflow", "2", "2147483647", "9", "2147483647", "2147483647"},
};

class SpellReportingDurationTest : public SpellBuilderTest, public ::testing::WithParamInterface<ReportingCase> {};

TEST_P(SpellReportingDurationTest, SumsDurationsAndReportsZeroDayOrdinaryAdmissionsAsOne) {
    const ReportingCase& c = GetParam();
    spell.episodes.reserve(2);
    spell.episodes.push_back(makeEpisode({{"CLASSPAT", c.dominantClass}, {"EpiDur", c.firstDuration}},
                                         {{"Diagnosis", {"I219"}}}));
    spell.episodes.push_back(makeEpisode({{"EpiDur", c.secondDuration}}, {{"Diagnosis", {"K011"}}}));
    assembleSpellProcedures(spell);
    ASSERT_TRUE(builder.apply(spell));
    EXPECT_EQ(valueOr(spell, "EpiDur"), c.duration);
    EXPECT_EQ(valueOr(spell, "SpellReportingEpiDur"), c.reporting);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpellReportingDurationTest, ::testing::ValuesIn(kReportingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpellBuilderTest, SpellLevelProceduresBeyondTheEpisodesCodesAreNotRanked) {
    // Codes the request carried for the spell come first; only as many
    // positions as the episodes contributed are ranked.
    spell.arrayRef("Procedure") = {"B011", "A011"};
    spell.episodes.reserve(2);
    spell.episodes.push_back(makeEpisode({{"SEX", "1"}}, {{"Diagnosis", {"K011"}}}));
    spell.episodes.push_back(makeEpisode({{"SEX", "2"}}, {{"Diagnosis", {"I219"}}}));
    assembleSpellProcedures(spell);
    ASSERT_EQ(spell.procedureEpisodes.size(), 1u);
    ASSERT_TRUE(builder.apply(spell));
    EXPECT_EQ(valueOr(spell, "SEX"), "1");
}

TEST_F(SpellBuilderTest, SpellWithoutEpisodesIsReported) {
    EXPECT_FALSE(builder.apply(spell));
    ASSERT_EQ(spell.errors.size(), 1u);
    EXPECT_EQ(spell.errors[0], messageError("SPELL", "Zero episode spell"));
}

TEST(SpellBuilderPreparation, NeedsAllThreeLists) {
    TableTexts tables = apcTables();
    size_t pnco = tables.lists.find("PNCO,R69X,1\n");
    tables.lists.erase(pnco, std::string("PNCO,R69X,1\n").size());
    auto database = loadTables(tables);
    SpellBuilder builder;
    EXPECT_FALSE(builder.prepare(*database));
    SpellRecord spell;
    spell.episodes.emplace_back();
    EXPECT_FALSE(builder.apply(spell));
    EXPECT_TRUE(spell.values.empty());
}

}  // namespace
}  // namespace casemix::testing
