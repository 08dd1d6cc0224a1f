#include "grouping/DiagnosisComponent.h"

#include "ComponentTables.h"

namespace casemix {
namespace {

using testing::ComponentTables;
using testing::valueOf;

ComponentTables diagnosisTables() {
    testing::TableTexts texts;
    texts.triggers +=
        "Core1,ICD,A000,TRUE,AA01A,,TRUE,\n"
        "Core1,ICD,D001,TRUE,UZ01Z,,TRUE,UZ01\n"
        "Core1,ICD,D002,TRUE,UZ02Z,,TRUE,UZ02\n"
        "Core1,ICD,D003,TRUE,UZ03Z,,TRUE,UZ03\n"
        "Core1,ICD,D004,TRUE,UZ04Z,,TRUE,UZ04\n"
        "Core1,ICD,D015,TRUE,UZ15Z,,TRUE,UZ15\n"
        "Core1,ICD,V001,TRUE,AA02A,,TRUE,UZ01\n"
        "Core1,ICD,U777,TRUE,UZ77Z,,TRUE,UZ77\n"
        "Core1,ICD,N000,NEVER,AA03A,,TRUE,\n";
    return ComponentTables(texts);
}

struct DiagnosisCase {
    const char* name;
    TextList diagnoses;
    const char* presetDiagHrg;  // nullptr: the record holds no "DiagHRG"
    bool result;
    std::string diagHrg;
    std::string hrgError;
    int32_t errorCode;  // None: no entry
};

TEST(DiagnosisComponent, GivesTheCandidateHrgAndTheErrorOfAnErrorHrg) {
    ComponentTables tables = diagnosisTables();
    DiagnosisComponent component;
    ASSERT_TRUE(component.prepare(tables.engine, *tables.database));

    const std::vector<DiagnosisCase> cases = {
        {"valid diagnosis", {"A000", "D001"}, nullptr, true, "AA01A", "<absent>", None},
        {"invalid", {"D001"}, nullptr, true, "UZ01Z", "UZ01", UZ01},
        {"poorly coded", {"D002"}, nullptr, true, "UZ02Z", "UZ02", UZ02},
        {"conflicts with age", {"D003"}, nullptr, true, "UZ03Z", "UZ03", UZ03},
        {"conflicts with site", {"D004"}, nullptr, true, "UZ04Z", "UZ04", UZ04},
        {"unspecified burn", {"D015"}, nullptr, true, "UZ15Z", "UZ15", UZ15},
        {"error code on a valid HRG raises nothing", {"V001"}, nullptr, true, "AA02A", "<absent>", None},
        {"unknown error code is named but raises nothing", {"U777"}, nullptr, true, "UZ77Z", "UZ77", None},
        {"no passing entry", {"N000"}, nullptr, true, "<absent>", "<absent>", None},
        {"no trigger", {"Q999"}, nullptr, true, "<absent>", "<absent>", None},
        {"earlier candidate kept, error still follows", {"D001"}, "AA09A", true, "AA09A", "UZ01", UZ01},
        {"no diagnosis", {}, nullptr, false, "<absent>", "<absent>", None},
    };
    for (const DiagnosisCase& c : cases) {
        SCOPED_TRACE(c.name);
        EpisodeRecord record = testing::makeRecord({{{"Diagnosis", c.diagnoses}}, {}});
        if (c.presetDiagHrg) record.setValue("DiagHRG", c.presetDiagHrg);

        EXPECT_EQ(component.apply(record), c.result);
        EXPECT_EQ(valueOf(record, "DiagHRG"), c.diagHrg);
        EXPECT_EQ(valueOf(record, "HRG_ERROR"), c.hrgError);
        if (c.errorCode == None) {
            EXPECT_TRUE(record.errors.empty());
        } else {
            ASSERT_EQ(record.errors.size(), 1u);
            EXPECT_EQ(record.errors[0], indexedError("Diagnosis", c.diagnoses[0], 0, c.errorCode, EpisodeSection));
        }
        if (c.diagnoses.empty()) {
            EXPECT_TRUE(record.values.empty());
        } else {
            EXPECT_EQ(valueOf(record, "GateTriggerField"), "Diagnosis");
            EXPECT_EQ(valueOf(record, "GateTriggerPos"), "0");
        }
    }
}

TEST(DiagnosisComponent, WithoutItsTriggersFindsNothing) {
    ComponentTables tables{testing::TableTexts{}};
    DiagnosisComponent component;
    EXPECT_FALSE(component.prepare(tables.engine, *tables.database));
    EpisodeRecord record = testing::makeRecord({{{"Diagnosis", {"A000"}}}, {}});
    EXPECT_FALSE(component.apply(record));
    EXPECT_TRUE(record.values.empty());
    EXPECT_TRUE(record.errors.empty());
}

}  // namespace
}  // namespace casemix
