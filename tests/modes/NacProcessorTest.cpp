#include "modes/NACProcessor.h"

#include <algorithm>
#include <optional>

#include "support/RecordBuilders.h"
#include "support/TableFixture.h"

namespace casemix {
namespace {

using testing::Arrays;
using testing::Values;

const char* const kTriggerRows[] = {
    "Uassess,OPCS,U01,TRUE,VC01Z,,TRUE,",
    "UChem1,OPCS,C01,TRUE,SB01Z,,TRUE,",
    "UChem2,OPCS,C02,TRUE,SB02Z,,TRUE,",
    "UDrugs,OPCS,E05,TRUE,UZ01Z,,TRUE,UZ05",
    "UDrugs,OPCS,E06,TRUE,UZ01Z,,TRUE,UZ06",
    "UDrugs,OPCS,E07,TRUE,UZ01Z,,TRUE,",
    "UDrugs,OPCS,E08,SITE_NEXT,XD02Z,,TRUE,",
    "URad,OPCS,C01,TRUE,RA01Z,,TRUE,",
    "URadiot1,OPCS,T01,TRUE,SC01Z,,TRUE,",
    "URadiot2,OPCS,T02,TRUE,SC02Z,,TRUE,",
    "Urehab,OPCS,R01,TRUE,VC40Z,,TRUE,",
    "URenal,OPCS,N+1,TRUE,LD01A,,TRUE,",
    "USPC2,TRETSPEF,315,TRUE,SD01A,,TRUE,",
    "USPC2,TRETSPEF,316,TRUE,UZ99,,TRUE,",
    "Core1,OPCS,P01,TRUE,FZ01A,,TRUE,",
    "Core1,OPCS,P06,TRUE,FZ06A,,TRUE,UZ06",
    "Core1,OPCS,X621,NEVER,WF11A,,TRUE,",
    "Core1,OPCS,X624,TRUE,WF10A,,TRUE,UZ07",
    "Core5,Default,0,FEMALE,WF99A,,TRUE,",
};

// The attendance tables; rows of the component named by `without` are left
// out, and `extraTriggerRow` is added when given.
std::unique_ptr<ReferenceDatabase> nacTables(const std::string& without = "", const std::string& extraTriggerRow = "") {
    testing::TableTexts texts;
    texts.validationLists = "Age,45\nSEX,1\nSEX,2\nSEX,9\nMAINSPEF,300\nTRETSPEF,300\nTRETSPEF,315\nTRETSPEF,316\n";
    for (const char* attendance : {"1", "2", "3", "4", "5"}) texts.validationLists += "FIRSTATT," + std::string(attendance) + "\n";
    for (const char* code : {"U01", "C01", "C02", "E05", "E06", "E07", "T01", "T02", "R01", "N+1", "P01", "P06", "X621",
                             "X622", "X623", "X624", "X628", "Z99", "Y751", "E08", "Z942"})
        texts.validationLists += "OPCS," + std::string(code) + "\n";
    texts.validationLists.erase(texts.validationLists.find("SEX,9\n"), 6);
    texts.lists = "Female,2,1\nNothing,ZZZZ,1\nSiteCodes,Z942,1\n";
    if (without != "Approach") texts.lists += "Approach,Y751,1\nSite,Z942,1\n";
    if (without != "ProcHier")
        texts.lists += "ProcHier,P01,5\nProcHier,P06,5\nProcHier,X621,1\nProcHier,X622,2\nProcHier,X624,3\nProcHier,X628,\n";
    texts.ruleDefs =
        "TRUE,True,Procedure,1,1,0,Default\nNEVER,DataItemInList,SEX,1,1,0,Nothing\nFEMALE,DataItemInList,SEX,1,1,0,Female\n"
        "SITE_NEXT,NextDataItemInList,Procedure,1,1,0,SiteCodes\n";
    for (const char* row : kTriggerRows) {
        if (!without.empty() && std::string_view(row).starts_with(without + ",")) continue;
        texts.triggers += std::string(row) + "\n";
    }
    if (!extraTriggerRow.empty()) texts.triggers += extraTriggerRow + "\n";
    return testing::loadTables(texts);
}

// A valid first attendance; the case's values replace or add to these.
Values attendanceValues(const Values& changes) {
    Values values = {{"Id", "1"}, {"Age", "45"}, {"SEX", "1"}, {"MAINSPEF", "300"}, {"TRETSPEF", "300"}, {"FIRSTATT", "1"}};
    for (const auto& [name, value] : changes) values[name] = value;
    return values;
}

struct Outcome {
    SpellRecord spell;
    bool processed = false;
    EpisodeRecord& attendance() { return spell.episodes.front(); }
};

void processAttendance(const NACProcessor& processor, Outcome& outcome, const Values& changes, const TextList& procedures) {
    Arrays arrays;
    if (!procedures.empty()) arrays["Procedure"] = procedures;
    outcome.spell.episodes.push_back(testing::episodeWith(attendanceValues(changes), arrays));
    outcome.processed = processor.process(outcome.spell);
}

std::string valueOf(const EpisodeRecord& record, const std::string& name) {
    const std::string* value = record.findValue(name);
    return value ? *value : "<absent>";
}

class NacProcessorTest : public ::testing::Test {
protected:
    void SetUp() override {
        tables_ = nacTables();
        ASSERT_TRUE(processor_.prepare(*tables_));
    }
    std::unique_ptr<ReferenceDatabase> tables_;
    NACProcessor processor_;
};

struct AttendanceCase {
    const char* name;
    Values changes;
    TextList procedures;
    std::string hrg;
    std::string flag;
    TextList unbundled;
    TextList proceduresAfter;
    std::optional<ErrorEntry> error;  // the one entry, when the attendance has one
};

TEST_F(NacProcessorTest, ChoosesTheAttendanceHrg) {
    const std::vector<AttendanceCase> cases = {
        {"procedure HRG wins over the X62 codes", {{"FIRSTATT", "3"}}, {"X624", "P01", "X622"}, "FZ01A", "P", {}, {"X624", "P01", "X622"}, {}},
        {"dominant X62 code", {}, {"X621", "X624", "X622"}, "WF10A", "P", {}, {"X621", "X624", "X622"}, {}},
        {"dominant X62 code without a match falls through", {{"FIRSTATT", "3"}}, {"X622", "X621"}, "WF02D", "O", {}, {"X622", "X621"}, {}},
        {"an X62 code other than X622 or X623 is no multi-professional code", {{"FIRSTATT", "3"}}, {"X621"}, "WF01D", "O", {}, {"X621"}, {}},
        {"unranked X62 code with no table entry", {{"FIRSTATT", "3"}}, {"X628", "Z99", "X623"}, "WF02D", "O", {}, {"X628", "Z99", "X623"}, {}},
        {"default rule set", {{"SEX", "2"}}, {"X621"}, "WF99A", "G", {}, {"X621"}, {}},
        {"unbundled code is no longer seen by the procedure component", {}, {"C01"}, "WF01B", "O", {"SB01Z"}, {""}, {}},
        {"first unbundling group only", {}, {"C01", "P01"}, "FZ01A", "P", {"SB01Z"}, {"", "P01"}, {}},
        {"an unbundled code takes its approach code with it", {}, {"C01", "Y751", "P01"}, "FZ01A", "P", {"SB01Z"},
         {"", "", "P01"}, {}},
        {"rehabilitation without a day count", {}, {"R01"}, "WF01B", "O", {"VC40Z*1"}, {""}, {}},
        {"rehabilitation of no days", {{"REHABILITATIONDAYS", "0"}}, {"R01"}, "WF01B", "O", {"VC40Z*1"}, {""}, {}},
        {"rehabilitation days", {{"REHABILITATIONDAYS", "4"}}, {"R01"}, "WF01B", "O", {"VC40Z*4"}, {""}, {}},
        {"only rehabilitation counts days", {{"REHABILITATIONDAYS", "4"}}, {"C01"}, "WF01B", "O", {"SB01Z"}, {""}, {}},
        {"an unbundling rule looks next to its own code", {}, {"P01", "E08", "Z942"}, "FZ01A", "P", {"XD02Z"},
         {"P01", "", ""}, {}},
        {"an unbundling rule not met leaves the code", {}, {"E08", "P01"}, "FZ01A", "P", {}, {"E08", "P01"}, {}},
        {"palliative care days", {{"TRETSPEF", "315"}, {"SPCDAYS", "3"}}, {}, "WF01B", "O", {"SD01A*3"}, {}, {}},
        {"palliative care that does not apply", {{"TRETSPEF", "316"}}, {}, "WF01B", "O", {}, {}, {}},
        {"lower-case codes are upper-cased", {}, {"p01"}, "FZ01A", "P", {}, {"P01"}, {}},
        {"invalid unbundled procedure", {}, {"E05", "P01"}, "UZ01Z", "U", {"UZ01Z"}, {"", "P01"},
         indexedError("Procedure", "E05", 0, UZ05, EpisodeSection)},
        {"poorly coded unbundled procedure", {}, {"P01", "E06"}, "UZ01Z", "U", {"UZ01Z"}, {"P01", ""},
         indexedError("Procedure", "E06", 1, UZ06, EpisodeSection)},
        {"poorly coded dominant procedure", {}, {"P06"}, "UZ01Z", "U", {}, {"P06"},
         indexedError("Procedure", "P06", 0, UZ06, EpisodeSection)},
        {"invalid field", {{"SEX", "9"}}, {}, "UZ01Z", "U", {}, {}, plainError("SEX", "9", IsInvalid, EpisodeSection)},
    };
    for (const AttendanceCase& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome outcome;
        processAttendance(processor_, outcome, c.changes, c.procedures);
        EpisodeRecord& attendance = outcome.attendance();
        EXPECT_TRUE(outcome.processed);
        EXPECT_EQ(valueOf(attendance, "HRG"), c.hrg);
        EXPECT_EQ(valueOf(attendance, "GroupingMethodFlag"), c.flag);
        EXPECT_EQ(attendance.arrayRef("UnbundledHRG"), c.unbundled);
        EXPECT_EQ(attendance.arrayRef("Procedure"), c.proceduresAfter);
        EXPECT_EQ(valueOf(attendance, "ALT_HRG"), c.hrg == "UZ01Z" ? "" : "<absent>");
        EXPECT_EQ(valueOf(attendance, "EpiDur"), "0");
        if (c.error) {
            EXPECT_EQ(attendance.errors, std::vector<ErrorEntry>{*c.error});
        } else {
            EXPECT_TRUE(attendance.errors.empty());
        }
        EXPECT_EQ(attendance.success, !c.error.has_value());
        EXPECT_EQ(outcome.spell.success, !c.error.has_value());
    }
}

TEST_F(NacProcessorTest, ChoosesTheFixedConsultationHrgByAttendanceAndMultiProfessionalCode) {
    struct ConsultationCase {
        const char* firstAttendance;
        const char* multiProfessionalCode;  // nullptr: none recorded
        const char* hrg;
    };
    const std::vector<ConsultationCase> cases = {
        {"3", nullptr, "WF01D"}, {"3", "X622", "WF02D"}, {"4", nullptr, "WF01C"}, {"4", "X623", "WF02C"},
        {"1", nullptr, "WF01B"}, {"1", "X623", "WF02B"}, {"2", nullptr, "WF01A"}, {"5", "X622", "WF02A"},
    };
    for (const ConsultationCase& c : cases) {
        SCOPED_TRACE(std::string(c.firstAttendance) + (c.multiProfessionalCode ? " with X62" : ""));
        Outcome outcome;
        TextList procedures;
        if (c.multiProfessionalCode) procedures = {"Z99", c.multiProfessionalCode};
        processAttendance(processor_, outcome, {{"FIRSTATT", c.firstAttendance}}, procedures);
        EXPECT_EQ(valueOf(outcome.attendance(), "HRG"), c.hrg);
        EXPECT_EQ(valueOf(outcome.attendance(), "GroupingMethodFlag"), "O");
    }
}

TEST_F(NacProcessorTest, ReadsTheProcedureHrgEvenWhenNoneWasFound) {
    // The choice of the attendance HRG starts with a plain read of the procedure HRG.
    Outcome outcome;
    processAttendance(processor_, outcome, {}, {"Z99"});
    EXPECT_EQ(valueOf(outcome.attendance(), "ProcHRG"), "");
    EXPECT_EQ(valueOf(outcome.attendance(), "HRG"), "WF01B");
}

TEST_F(NacProcessorTest, AnAttendanceForcedToTheErrorHrgIsNoSuccess) {
    // The unbundling matched the error HRG without naming a fault.
    Outcome outcome;
    processAttendance(processor_, outcome, {}, {"E07", "P01"});
    EpisodeRecord& attendance = outcome.attendance();
    EXPECT_TRUE(attendance.errors.empty());
    EXPECT_EQ(valueOf(attendance, "HRG"), "UZ01Z");
    EXPECT_EQ(valueOf(attendance, "GroupingMethodFlag"), "U");
    EXPECT_EQ(valueOf(attendance, "ALT_HRG"), "");
    EXPECT_FALSE(attendance.success);
    EXPECT_FALSE(outcome.spell.success);
    EXPECT_TRUE(outcome.processed);
}

TEST_F(NacProcessorTest, KeepsTheCodesAsRecordedBeforeCombiningAndUnbundling) {
    // Codes a request carried as earlier codes are replaced.
    Outcome outcome;
    outcome.spell.episodes.push_back(
        testing::episodeWith(attendanceValues({}), {{"Procedure", {"c01", "n+1", "p01"}}, {"ProcedureOld", {"OLD"}}}));
    EXPECT_TRUE(processor_.process(outcome.spell));
    EpisodeRecord& attendance = outcome.attendance();
    // A code with "+" is repeated so that it stays visible after it was taken out.
    EXPECT_EQ(attendance.arrayRef("ProcedureOld"), (TextList{"C01", "N+1", "P01", "N+1"}));
    EXPECT_EQ(attendance.arrayRef("Procedure"), (TextList{"", "", "P01"}));
    EXPECT_EQ(attendance.arrayRef("UnbundledHRG"), (TextList{"SB01Z", "LD01A"}));
    EXPECT_EQ(valueOf(attendance, "DGVP"), "P01");
    ASSERT_NE(attendance.findArray("Diagnosis"), nullptr);
    ASSERT_NE(attendance.findArray("DiagnosisCC"), nullptr);
}

TEST_F(NacProcessorTest, AnswersARequestWithoutAttendancesAsUnsuccessful) {
    SpellRecord spell;
    EXPECT_TRUE(processor_.process(spell));
    EXPECT_FALSE(spell.success);
    EXPECT_TRUE(spell.errors.empty());
}

TEST_F(NacProcessorTest, ListsEachFieldOnceAfterARepeatedPreparation) {
    ASSERT_TRUE(processor_.prepare(*tables_));
    EXPECT_EQ(processor_.inputEpisodeFields(), (FieldNames{"Age", "SEX", "MAINSPEF", "TRETSPEF", "FIRSTATT", "Procedure"}));
    EXPECT_EQ(processor_.outputEpisodeFields(), (FieldNames{"HRG", "GroupingMethodFlag", "DGVP", "ALT_HRG", "UnbundledHRG"}));
    EXPECT_TRUE(processor_.outputSpellFields().empty());
    EXPECT_TRUE(processor_.inputSpellFields().empty());
}

// Each procedure's unbundling lists are gathered at preparation: preparing
// again on other tables unbundles by the new ones, with nothing kept of the first.
TEST_F(NacProcessorTest, UnbundlesByTheTablesOfTheLatestPreparation) {
    const std::unique_ptr<ReferenceDatabase> others = nacTables("UChem1", "UChem1,OPCS,T01,TRUE,SB09Z,,TRUE,");
    ASSERT_TRUE(processor_.prepare(*others));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"C01", "RA01Z"},  // no longer in the first group, still in a later one
        {"T01", "SB09Z"},  // now in the first group as well as in its own
    };
    for (const auto& [code, unbundled] : cases) {
        SCOPED_TRACE(code);
        Outcome outcome;
        processAttendance(processor_, outcome, {}, {code});
        EXPECT_EQ(outcome.attendance().arrayRef("UnbundledHRG"), TextList{unbundled});
    }
}

TEST(NacProcessor, UnpreparedAnswersWithThePluginMessage) {
    NACProcessor processor;
    SpellRecord spell;
    spell.episodes.emplace_back();
    EXPECT_FALSE(processor.process(spell));
    EXPECT_FALSE(spell.success);
    EXPECT_EQ(spell.errors, std::vector<ErrorEntry>{messageError("PLUGIN", "NAC Processor has not been initalised")});
    EXPECT_TRUE(spell.episodes.front().values.empty());
}

TEST(NacProcessor, FailsToPrepareWithoutAnyOfItsTables) {
    for (const char* missing : {"Approach", "Uassess", "UChem1", "UChem2", "UDrugs", "URad", "URadiot1", "URadiot2",
                                "Urehab", "URenal", "USPC2", "Core1", "ProcHier", "Core5"}) {
        SCOPED_TRACE(missing);
        std::unique_ptr<ReferenceDatabase> tables = nacTables(missing);
        NACProcessor processor;
        EXPECT_FALSE(processor.prepare(*tables));
        EXPECT_TRUE(processor.outputEpisodeFields().empty());
        // Prepared in part: every attendance gets the error HRG, nothing crashes.
        SpellRecord spell;
        spell.episodes.push_back(testing::episodeWith(attendanceValues({}), {{"Procedure", {"P01", "C01"}}}));
        EXPECT_TRUE(processor.process(spell));
        EXPECT_EQ(valueOf(spell.episodes.front(), "HRG"), "UZ01Z");
        EXPECT_FALSE(spell.success);
    }
}

}  // namespace
}  // namespace casemix
