#include "apc/UnbundledHrgComponent.h"

#include <gtest/gtest.h>

#include <vector>

#include "ApcFixture.h"
#include "apc/PalliativeCareComponent.h"

namespace casemix::testing {
namespace {

class UnbundledFixture {
protected:
    explicit UnbundledFixture(const TableTexts& tables) : database(loadTables(tables)) {
        EXPECT_TRUE(engine.prepare(*database));
        EXPECT_TRUE(codeDelete.prepare(*database));
    }
    std::unique_ptr<ReferenceDatabase> database;
    RuleEngine engine;
    CodeDeleteLogic codeDelete;
};

struct UnbundledCase {
    const char* name;
    TextList procedures;
    const char* specialty;
    const char* rehabilitationDays;  // nullptr: absent
    TextList unbundled;
    TextList proceduresAfter;
    TextList procedureOld;  // appended to the empty "ProcedureOld"
    std::vector<ErrorEntry> errors;
    bool result;
};

void PrintTo(const UnbundledCase& c, std::ostream* out) { *out << c.name; }

// Group one: Uassess U001; UChem1 C001, C002; UChem2 X901 (UZ05), X902 (UZ06); UDrugs D001 when a site code
// follows, D002+; URad C001. Specialty: UNPCC 315, 316 (UZ01Z). Group two: URadiot1 C002, R001; URadiot2 X903
// (UZ01Z, UZ05); Urehab H001; URenal N001.
const UnbundledCase kCases[] = {
    {"NoUnbundledCode", {"A011"}, "300", nullptr, {}, {"A011"}, {}, {}, true},
    {"GroupOneStopsAtTheFirstComponent", {"C001"}, "300", nullptr, {"UCHEM1"}, {""}, {}, {}, true},
    {"GroupOneConsumesTheCodeBeforeGroupTwo", {"C002"}, "300", nullptr, {"UCHEM2"}, {""}, {}, {}, true},
    {"QualifyingSiteCodeIsDeletedWithTheTrigger", {"D001", "Z942", "A011"}, "300", nullptr, {"UDRUG1"},
     {"", "", "A011"}, {}, {}, true},
    {"WithoutItsQualifierNothingMatches", {"D001", "A011"}, "300", nullptr, {}, {"D001", "A011"}, {}, {}, true},
    {"CombinedCodeStaysInProcedureOld", {"D002+"}, "300", nullptr, {"UDRUG2"}, {""}, {"D002+"}, {}, true},
    {"InvalidCodeInGroupOne", {"A011", "X901"}, "300", nullptr, {"UZ01Z"}, {"A011", ""}, {},
     {indexedError("Procedure", "X901", 1, UZ05, EpisodeSection)}, false},
    {"PoorlyCodedInGroupOne", {"X902"}, "300", nullptr, {"UZ01Z"}, {""}, {},
     {indexedError("Procedure", "X902", 0, UZ06, EpisodeSection)}, false},
    {"GroupTwoErrorRaisesNoEntry", {"X903"}, "300", nullptr, {"UZ01Z"}, {""}, {}, {}, false},
    {"RehabilitationDaysCounted", {"H001"}, "300", "4", {"UREH1*4"}, {""}, {}, {}, true},
    {"ZeroRehabilitationDaysCountOne", {"H001"}, "300", "0", {"UREH1*1"}, {""}, {}, {}, true},
    {"EmptyRehabilitationDaysCountOne", {"H001"}, "300", "", {"UREH1*1"}, {""}, {}, {}, true},
    {"RenalInGroupTwo", {"N001"}, "300", nullptr, {"UREN1"}, {""}, {}, {}, true},
    {"SpecialtyOnceAfterTheFirstCodesGroupOne", {"", "C001", "R001"}, "315", nullptr, {"UCHEM1", "UNPCC1", "URT1"},
     {"", "", ""}, {}, {}, true},
    {"SpecialtyWithoutProcedures", {}, "315", nullptr, {"UNPCC1"}, {}, {}, {}, true},
    {"SpecialtyErrorHrg", {"A011"}, "316", nullptr, {"UZ01Z"}, {"A011"}, {}, {}, false},
};

class UnbundledHrgComponentTest : public UnbundledFixture, public ::testing::TestWithParam<UnbundledCase> {
protected:
    UnbundledHrgComponentTest() : UnbundledFixture(apcTables()) {}
};

TEST_P(UnbundledHrgComponentTest, AppendsUnbundledHrgsAndConsumesTheirCodes) {
    const UnbundledCase& c = GetParam();
    UnbundledHrgComponent component;
    ASSERT_TRUE(component.prepare(engine, codeDelete, *database));
    EpisodeRecord episode = makeEpisode({{"TRETSPEF", c.specialty}}, {{"Procedure", c.procedures}, {"ProcedureOld", {}}});
    if (c.rehabilitationDays) episode.setValue("REHABILITATIONDAYS", c.rehabilitationDays);

    EXPECT_EQ(component.apply(episode), c.result);

    const TextList* unbundled = episode.findArray("UnbundledHRG");
    EXPECT_EQ(unbundled ? *unbundled : TextList{}, c.unbundled);
    EXPECT_EQ(*episode.findArray("Procedure"), c.proceduresAfter);
    EXPECT_EQ(*episode.findArray("ProcedureOld"), c.procedureOld);
    EXPECT_EQ(episode.errors, c.errors);
    EXPECT_EQ(valueOr(episode, "GateTriggerField"), "Procedure");
}

INSTANTIATE_TEST_SUITE_P(Cases, UnbundledHrgComponentTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TableTexts withoutRows(const std::string& component) {
    TableTexts tables = apcTables();
    std::string kept;
    size_t start = 0;
    while (start < tables.triggers.size()) {
        size_t end = tables.triggers.find('\n', start) + 1;
        std::string row = tables.triggers.substr(start, end - start);
        if (row.rfind(component + ",", 0) != 0) kept += row;
        start = end;
    }
    tables.triggers = kept;
    return tables;
}

class UnbundledWithoutSpecialtyTest : public UnbundledFixture, public ::testing::Test {
protected:
    UnbundledWithoutSpecialtyTest() : UnbundledFixture(withoutRows("UNPCC")) {}
};

TEST_F(UnbundledWithoutSpecialtyTest, SkipsTheSpecialtyStepWithoutReadingTheSpecialty) {
    UnbundledHrgComponent component;
    ASSERT_TRUE(component.prepare(engine, codeDelete, *database));
    EpisodeRecord episode = makeEpisode({}, {{"Procedure", {"C001"}}});
    EXPECT_TRUE(component.apply(episode));
    EXPECT_EQ(*episode.findArray("UnbundledHRG"), TextList{"UCHEM1"});
    EXPECT_EQ(episode.findValue("TRETSPEF"), nullptr);
}

class UnbundledWithoutRenalTest : public UnbundledFixture, public ::testing::Test {
protected:
    UnbundledWithoutRenalTest() : UnbundledFixture(withoutRows("URenal")) {}
};

TEST_F(UnbundledWithoutRenalTest, AProcedureDrivenComponentIsRequired) {
    UnbundledHrgComponent component;
    EXPECT_FALSE(component.prepare(engine, codeDelete, *database));
    EpisodeRecord episode = makeEpisode({}, {{"Procedure", {"C001"}}});
    EXPECT_FALSE(component.apply(episode));
    EXPECT_EQ(*episode.findArray("Procedure"), TextList{"C001"});
}

class UnbundledSpecialtyByAnotherKindTest : public UnbundledFixture, public ::testing::Test {
protected:
    static TableTexts tables() {
        TableTexts texts = withoutRows("UNPCC");
        texts.triggers += "UNPCC,MAINSPEF,315,TRUE,UNPCC1,,TRUE,\n";
        return texts;
    }
    UnbundledSpecialtyByAnotherKindTest() : UnbundledFixture(tables()) {}
};

TEST_F(UnbundledSpecialtyByAnotherKindTest, ASpecialtyComponentWithoutSpecialtyCodesFailsPreparation) {
    UnbundledHrgComponent component;
    EXPECT_FALSE(component.prepare(engine, codeDelete, *database));
}

struct PalliativeCase {
    const char* name;
    const char* specialty;
    const char* days;
    TextList unbundled;
};

void PrintTo(const PalliativeCase& c, std::ostream* out) { *out << c.name; }

// USPC1: 315 gives USPC1A, 320 gives "UZ99"; the "SPC3" fallback gives USPC3A for 1 to 3 days.
const PalliativeCase kPalliativeCases[] = {
    {"SpecialtyWithItsDays", "315", "3", {"USPC1A*3"}},
    {"ZeroDaysCountOne", "315", "0", {"USPC1A*1"}},
    {"NoPalliativeCareEntryStopsTheFallback", "320", "3", {}},
    {"OtherSpecialtyFallsBack", "300", "2", {"USPC3A*2"}},
    {"FallbackRulesMayFail", "300", "", {}},
};

class PalliativeCareComponentTest : public UnbundledFixture, public ::testing::TestWithParam<PalliativeCase> {
protected:
    PalliativeCareComponentTest() : UnbundledFixture(apcTables()) {}
};

TEST_P(PalliativeCareComponentTest, AppendsTheDayCountedPalliativeCareHrg) {
    const PalliativeCase& c = GetParam();
    PalliativeCareComponent component;
    ASSERT_TRUE(component.prepare(engine, *database));
    EpisodeRecord episode = makeEpisode({{"TRETSPEF", c.specialty}, {"SPCDAYS", c.days}});
    EXPECT_TRUE(component.apply(episode));
    const TextList* unbundled = episode.findArray("UnbundledHRG");
    EXPECT_EQ(unbundled ? *unbundled : TextList{}, c.unbundled);
}

INSTANTIATE_TEST_SUITE_P(Cases, PalliativeCareComponentTest, ::testing::ValuesIn(kPalliativeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace casemix::testing
