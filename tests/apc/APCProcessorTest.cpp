#include "apc/APCProcessor.h"

#include <gtest/gtest.h>

#include "ApcFixture.h"

namespace casemix::testing {
namespace {

// A clean ordinary elective episode: primary diagnosis I219 (EB10Z), procedure A011 (AA01A).
void fillCleanEpisode(EpisodeRecord& episode, const char* id) {
    fill(episode,
         {{"Id", id}, {"PROCODET", "RXX"}, {"Age", "40"}, {"SEX", "1"}, {"CLASSPAT", "1"}, {"ADMISORC", "19"},
          {"ADMIMETH", "11"}, {"DISDEST", "19"}, {"DISMETH", "1"}, {"EpiDur", "10"}, {"MAINSPEF", "300"},
          {"TRETSPEF", "300"}, {"NEOCARE", "8"}},
         {{"Diagnosis", {"I219"}}, {"Procedure", {"A011"}}});
}

class APCProcessorTest : public ::testing::Test {
protected:
    void SetUp() override {
        database = loadTables(apcTables());
        ASSERT_TRUE(processor.prepare(*database));
        spell.setValue("Id", "S1");
    }

    EpisodeRecord& addEpisode(const char* id) {
        EpisodeRecord& episode = spell.episodes.emplace_back();
        fillCleanEpisode(episode, id);
        return episode;
    }

    void process(size_t episodes = 1) {
        while (spell.episodes.size() < episodes) addEpisode(std::to_string(spell.episodes.size() + 1).c_str());
        EXPECT_TRUE(processor.process(spell));
    }

    std::unique_ptr<ReferenceDatabase> database;
    APCProcessor processor;
    SpellRecord spell;
};

TEST_F(APCProcessorTest, OneEpisodeSpellIsRepresentedByItsEpisode) {
    spell.episodes.reserve(1);
    addEpisode("1").arrayRef("Diagnosis").push_back("J189");
    process();
    const EpisodeRecord& episode = spell.episodes[0];
    EXPECT_EQ(spell.outputRecord, &episode);
    EXPECT_TRUE(episode.success);
    EXPECT_TRUE(spell.success);
    const std::pair<const char*, const char*> expected[] = {
        {"HRG", "AA01A"}, {"GroupingMethodFlag", "P"}, {"DGVP", "A011"}, {"PBC", "PBC10A"},
        {"EpiDurValue", "10"}, {"EpiDur", "10"}, {"ReportingEpiDur", "10"},
        {"Trimpoint", "3"}, {"ExcessBeddays", "7"}, {"SpellTrimpoint", "2"}, {"SpellExcessBeddays", "8"},
        {"SpellReportFlag", "1"}, {"EpiCount", "1"}, {"PDiag", "I219"}, {"SDiag", "J189"}, {"PSSAge", "40"},
        {"PSSCLASSPAT", "1"}, {"SpellReportingEpiDur", "10"}, {"SpellEpiDurValue", "10"}, {"CRITICALCAREDAYS", "0"},
        {"AgeType", "Adult"}, {"AdmiType", "ELE"}, {"AdmiTypeNE", ""}};
    for (const auto& [item, value] : expected) EXPECT_EQ(valueOr(episode, item), value) << item;
    EXPECT_EQ(*episode.findArray("ProcedureOld"), TextList{"A011"});
    EXPECT_EQ(*episode.findArray("SpellSSC"), TextList{});
    EXPECT_EQ(spell.findValue("HRG"), nullptr);
}

struct CarriedItemCase {
    const char* item;
    const char* carried;   // the value the request's episode already holds
    const char* returned;  // the value after grouping
};

void PrintTo(const CarriedItemCase& c, std::ostream* out) { *out << c.item; }

// Some derived items are added only when absent; the others are overwritten.
const CarriedItemCase kCarriedItems[] = {
    {"EpiCount", "7", "7"},        {"PDiag", "J189", "J189"},     {"SDiag", "", ""},
    {"PBC", "PBC99", "PBC99"},     {"DiagHRG", "DZ11Z", "DZ11Z"}, {"SpellReportFlag", "9", "1"},
    {"EpiDurValue", "x", "10"},    {"ReportingEpiDur", "x", "10"}, {"SpellEpiDurValue", "x", "10"},
    {"HRG", "XX01X", "AA01A"},     {"Trimpoint", "99", "3"},
};

class CarriedItemTest : public APCProcessorTest, public ::testing::WithParamInterface<CarriedItemCase> {};

TEST_P(CarriedItemTest, OneEpisodeSpellKeepsOrOverwritesWhatTheRequestCarried) {
    spell.episodes.reserve(1);
    addEpisode("1").setValue(GetParam().item, GetParam().carried);
    process();
    EXPECT_EQ(valueOr(spell.episodes[0], GetParam().item), GetParam().returned);
}

INSTANTIATE_TEST_SUITE_P(Cases, CarriedItemTest, ::testing::ValuesIn(kCarriedItems),
                         [](const auto& info) { return std::string(info.param.item); });

TEST_F(APCProcessorTest, CarriedProcedureOldIsKeptAndTheSpellsCountAndPrimaryStand) {
    spell.episodes.reserve(2);
    addEpisode("1").arrayRef("ProcedureOld") = {"Z999"};
    addEpisode("2");
    spell.setValue("EpiCount", "5");
    spell.setValue("PDiag", "J189");
    process();
    EXPECT_EQ(*spell.episodes[0].findArray("ProcedureOld"), TextList{"Z999"});
    EXPECT_EQ(*spell.episodes[1].findArray("ProcedureOld"), TextList{"A011"});
    EXPECT_EQ(*spell.findArray("ProcedureOld"), (TextList{"Z999", "A011"}));
    EXPECT_EQ(valueOr(spell, "EpiCount"), "5");
    EXPECT_EQ(valueOr(spell, "PDiag"), "J189");
    EXPECT_EQ(valueOr(spell, "EpiDur"), "20");
}

struct EpisodeFaultCase {
    const char* name;
    void (*change)(EpisodeRecord&);
    std::vector<ErrorEntry> errors;
};

void PrintTo(const EpisodeFaultCase& c, std::ostream* out) { *out << c.name; }

const EpisodeFaultCase kFaultCases[] = {
    {"DurationNotInItsList", [](EpisodeRecord& e) { e.setValue("EpiDur", "4"); },
     {plainError("EpiDur", "4", IsInvalid, EpisodeSection)}},
    {"MissingId", [](EpisodeRecord& e) { e.values.erase("Id"); }, {plainError("Id", "", IsBlank, EpisodeSection)}},
    {"EmptyPrimaryDiagnosis", [](EpisodeRecord& e) { e.arrayRef("Diagnosis") = {"", "J189"}; },
     {indexedError("Diagnosis", "", 0, IsBlank, EpisodeSection)}},
    {"InvalidPrimaryDiagnosis", [](EpisodeRecord& e) { e.arrayRef("Diagnosis") = {"X999"}; },
     {indexedError("Diagnosis", "X999", 0, UZ01, EpisodeSection)}},
    {"UnbundledErrorWithoutEntry", [](EpisodeRecord& e) { e.arrayRef("Procedure") = {"X903", "A011"}; }, {}},
};

class EpisodeFaultTest : public APCProcessorTest, public ::testing::WithParamInterface<EpisodeFaultCase> {};

TEST_P(EpisodeFaultTest, FaultyEpisodeGroupsToTheErrorHrg) {
    spell.episodes.reserve(1);
    GetParam().change(addEpisode("1"));
    process();
    const EpisodeRecord& episode = spell.episodes[0];
    EXPECT_EQ(episode.errors, GetParam().errors);
    EXPECT_EQ(valueOr(episode, "HRG"), "UZ01Z");
    EXPECT_EQ(valueOr(episode, "GroupingMethodFlag"), "U");
    EXPECT_FALSE(episode.success);
    EXPECT_FALSE(spell.success);
    EXPECT_EQ(valueOr(episode, "Trimpoint"), "1");
}

INSTANTIATE_TEST_SUITE_P(Cases, EpisodeFaultTest, ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct FieldListCase {
    const char* name;
    const char* removedList;  // rows taken out of the validation lists; "" for none
};

void PrintTo(const FieldListCase& c, std::ostream* out) { *out << c.name; }

// The fields that grouping reads again are checked in their rule's place, also when a
// list before them is missing and its rule is not added.
const FieldListCase kFieldListCases[] = {{"EveryList", ""}, {"WithoutTheNeonatalCareList", "NEOCARE,8\n"}};

class FieldCheckOrderTest : public ::testing::TestWithParam<FieldListCase> {};

TEST_P(FieldCheckOrderTest, FaultsAreReportedInRuleOrderAndSeenByGrouping) {
    TableTexts tables = apcTables();
    const std::string removed = GetParam().removedList;
    if (!removed.empty()) {
        ASSERT_NE(tables.validationLists.find(removed), std::string::npos);
        tables.validationLists.erase(tables.validationLists.find(removed), removed.size());
    }
    auto database = loadTables(tables);
    APCProcessor processor;
    ASSERT_TRUE(processor.prepare(*database));
    SpellRecord spell;
    spell.setValue("Id", "S1");
    spell.episodes.reserve(1);
    EpisodeRecord& episode = spell.episodes.emplace_back();
    fillCleanEpisode(episode, "1");
    episode.setValue("TRETSPEF", "");
    episode.setValue("EpiDur", "4");
    episode.setValue("CLASSPAT", "9");
    episode.values.erase("Age");

    EXPECT_TRUE(processor.process(spell));
    EXPECT_EQ(episode.errors, (std::vector{plainError("Age", "", IsBlank, EpisodeSection),
                                           plainError("TRETSPEF", "", IsBlank, EpisodeSection),
                                           plainError("EpiDur", "4", IsInvalid, EpisodeSection),
                                           plainError("CLASSPAT", "9", IsInvalid, EpisodeSection)}));
    EXPECT_EQ(valueOr(episode, "EpiDur"), "0");
    EXPECT_EQ(valueOr(episode, "EpiDurValue"), "0");
    EXPECT_EQ(valueOr(episode, "PSSCLASSPAT"), "9");
    EXPECT_EQ(valueOr(episode, "PSSAge"), "");
    EXPECT_EQ(valueOr(episode, "AdmiType"), "<absent>");  // no type for an unknown class
    EXPECT_EQ(valueOr(episode, "AdmiTypeNE"), "");
    EXPECT_EQ(valueOr(episode, "HRG"), "UZ01Z");
}

INSTANTIATE_TEST_SUITE_P(Cases, FieldCheckOrderTest, ::testing::ValuesIn(kFieldListCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(APCProcessorTest, InvalidDurationIsReplacedAndFlagged) {
    spell.episodes.reserve(1);
    addEpisode("1").setValue("EpiDur", "4");
    process();
    const EpisodeRecord& episode = spell.episodes[0];
    EXPECT_EQ(valueOr(episode, "EpiDur"), "0");
    EXPECT_EQ(valueOr(episode, "EpiDurV"), "F");
    EXPECT_EQ(valueOr(episode, "ReportingEpiDur"), "1");
}

TEST_F(APCProcessorTest, CodesAreUpperCasedBeforeMatching) {
    spell.episodes.reserve(1);
    EpisodeRecord& episode = addEpisode("1");
    episode.arrayRef("Diagnosis") = {"i219", "j189"};
    episode.arrayRef("Procedure") = {"a011"};
    process();
    EXPECT_EQ(*episode.findArray("Diagnosis"), (TextList{"I219", "J189"}));
    EXPECT_EQ(valueOr(episode, "HRG"), "AA01A");
    EXPECT_TRUE(episode.success);
}

TEST_F(APCProcessorTest, SpellIsGroupedFromItsDominantEpisode) {
    spell.episodes.reserve(2);
    EpisodeRecord& first = addEpisode("1");
    first.arrayRef("Diagnosis") = {"J189"};
    first.arrayRef("Procedure") = {"B011", "C001"};
    first.setValue("EpiDur", "3");
    addEpisode("2").setValue("EpiDur", "3");
    process();

    EXPECT_EQ(spell.outputRecord, &spell);
    EXPECT_TRUE(spell.success);
    const std::pair<const char*, const char*> expected[] = {
        {"HRG", "AA01A"}, {"GroupingMethodFlag", "P"}, {"DGVP", "A011"}, {"PDiag", "I219"}, {"EpiCount", "2"},
        {"EpiDur", "6"}, {"SpellReportingEpiDur", "6"}, {"SpellTrimpoint", "2"}, {"SpellExcessBeddays", "4"},
        {"CRITICALCAREDAYS", "0"}, {"PBC", "PBC10A"}};
    for (const auto& [item, value] : expected) EXPECT_EQ(valueOr(spell, item), value) << item;
    EXPECT_EQ(spell.findValue("SDiag"), nullptr);
    EXPECT_EQ(*spell.findArray("Procedure"), (TextList{"B011", "|", "A011"}));
    EXPECT_EQ(*spell.findArray("Diagnosis"), (TextList{"I219", "J189"}));
    EXPECT_EQ(*spell.findArray("UnbundledHRG"), TextList{"UCHEM1"});
    EXPECT_EQ(valueOr(spell.episodes[0], "SpellReportFlag"), "0");
    EXPECT_EQ(valueOr(spell.episodes[1], "SpellReportFlag"), "1");
    EXPECT_EQ(valueOr(spell.episodes[0], "HRG"), "BB01B");
}

TEST_F(APCProcessorTest, CodeFaultsOfTheSpellStayOnTheirEpisodes) {
    spell.episodes.reserve(2);
    addEpisode("1").arrayRef("Diagnosis") = {"X999"};
    addEpisode("2").arrayRef("Procedure") = {"B011"};
    process();
    EXPECT_EQ(spell.episodes[0].errors, (std::vector{indexedError("Diagnosis", "X999", 0, UZ01, EpisodeSection)}));
    EXPECT_TRUE(spell.errors.empty());
    EXPECT_EQ(valueOr(spell, "HRG"), "UZ01Z");
    EXPECT_FALSE(spell.success);
    EXPECT_TRUE(spell.episodes[1].success);
}

TEST_F(APCProcessorTest, InconsistentSpellIsNotGroupedButItsEpisodesAre) {
    spell.episodes.reserve(2);
    addEpisode("1");
    addEpisode("2").setValue("SEX", "2");
    process();
    EXPECT_EQ(spell.errors, (std::vector{plainError("SEX", "", InconsistentInSpell, EpisodeSection)}));
    EXPECT_EQ(valueOr(spell, "HRG"), "UZ01Z");
    EXPECT_EQ(valueOr(spell, "GroupingMethodFlag"), "U");
    EXPECT_FALSE(spell.success);
    EXPECT_TRUE(spell.episodes[0].success && spell.episodes[1].success);
}

TEST_F(APCProcessorTest, ZeroEpisodeSpellIsReported) {
    process(0);
    EXPECT_EQ(spell.errors, (std::vector{plainError("", "", SpellExceedsEpisodes, EpisodeSection),
                                         messageError("SPELL", "Zero episode spell")}));
    EXPECT_EQ(valueOr(spell, "HRG"), "UZ01Z");
    EXPECT_EQ(valueOr(spell, "EpiCount"), "0");
    EXPECT_FALSE(spell.success);
}

TEST_F(APCProcessorTest, SpellOfEightyEightEpisodesIsGroupedButNotValid) {
    spell.episodes.reserve(88);
    process(88);
    EXPECT_EQ(spell.errors, (std::vector{plainError("", "", SpellExceedsEpisodes, EpisodeSection)}));
    EXPECT_EQ(valueOr(spell, "HRG"), "UZ01Z");
    EXPECT_TRUE(spell.episodes[87].success);
    EXPECT_EQ(valueOr(spell, "EpiDur"), "880");
}

TEST(APCProcessorUnprepared, GroupsEveryEpisodeToTheErrorHrg) {
    APCProcessor processor;
    SpellRecord spell;
    spell.episodes.reserve(2);
    spell.episodes.push_back(makeEpisode({{"Id", "1"}}, {{"Diagnosis", {"I219"}}}));
    spell.episodes.push_back(makeEpisode({{"Id", "2"}}, {{"Diagnosis", {"I219"}}}));
    EXPECT_TRUE(processor.process(spell));
    for (const EpisodeRecord& episode : spell.episodes) {
        EXPECT_EQ(valueOr(episode, "HRG"), "UZ01Z");
        EXPECT_FALSE(episode.success);
    }
    EXPECT_EQ(valueOr(spell, "HRG"), "UZ01Z");
    EXPECT_FALSE(spell.success);
}

struct MissingTableRowCase {
    const char* name;
    std::string TableTexts::*table;
    const char* row;  // removed from the table
};

void PrintTo(const MissingTableRowCase& c, std::ostream* out) { *out << c.name; }

// Each row is the only one of a list or component that a preparation step needs.
const MissingTableRowCase kMissingRowCases[] = {
    {"ApproachCodes", &TableTexts::lists, "Approach,Y751,1\n"},
    {"RenalUnbundledComponent", &TableTexts::triggers, "URenal,OPCS,N001,TRUE,UREN1,,TRUE,\n"},
    {"PalliativeCareFallback", &TableTexts::triggers, "USPC3,SPC,SPC3,SPCGIVEN,USPC3A,,TRUE,\n"},
    {"GlobalException", &TableTexts::triggers, "Core5,Default,0,NEVER,UZ09Z,,TRUE,\n"},
    {"PncoCodes", &TableTexts::lists, "PNCO,R69X,1\n"},
};

class APCProcessorPreparation : public ::testing::TestWithParam<MissingTableRowCase> {};

TEST_P(APCProcessorPreparation, FailsWithoutANeededTableAndStillNeverGroups) {
    TableTexts tables = apcTables();
    std::string& table = tables.*GetParam().table;
    const std::string row = GetParam().row;
    ASSERT_NE(table.find(row), std::string::npos);
    table.erase(table.find(row), row.size());
    auto database = loadTables(tables);
    APCProcessor processor;
    EXPECT_FALSE(processor.prepare(*database));
    EXPECT_TRUE(processor.outputSpellFields().empty());

    // Spells of one and of two clean episodes run through every component, prepared or not; the
    // components after the failed step found nothing, so no HRG can be trusted.
    for (size_t count : {1, 2}) {
        SpellRecord spell;
        spell.episodes.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            EpisodeRecord& episode = spell.episodes.emplace_back();
            fillCleanEpisode(episode, i ? "2" : "1");
            episode.arrayRef("Procedure") = {"C001", "A011"};
        }
        EXPECT_TRUE(processor.process(spell));
        for (const EpisodeRecord& episode : spell.episodes) {
            EXPECT_EQ(valueOr(episode, "HRG"), "UZ01Z");
            EXPECT_EQ(valueOr(episode, "GroupingMethodFlag"), "U");
            EXPECT_FALSE(episode.success);
        }
        EXPECT_EQ(valueOr(*spell.outputRecord, "HRG"), "UZ01Z");
        EXPECT_FALSE(spell.success);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, APCProcessorPreparation, ::testing::ValuesIn(kMissingRowCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace casemix::testing
