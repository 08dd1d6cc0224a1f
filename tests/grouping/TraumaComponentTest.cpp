#include "grouping/TraumaComponent.h"

#include "ComponentTables.h"

namespace casemix {
namespace {

using testing::ComponentTables;
using testing::valueOf;

ComponentTables traumaTables() {
    testing::TableTexts texts;
    texts.lists = "MTPH,M01,3\nMTPH,M02,3\nMTPH,M03,1\nMTPH,M04,5\n";
    texts.triggers +=
        "Core4,ICD,T001,TRUE,VA01A,,TRUE,\n"
        "Core4,ICD,T002,NEVER,VA09A,,TRUE,\n"
        "Core4,OPCS,M01,TRUE,VA02A,,TRUE,\n"
        "Core4,OPCS,M02,NEVER,VA03A,,TRUE,\n"
        "Core4,OPCS,M03,TRUE,VA04A,,TRUE,\n";
    return ComponentTables(texts);
}

struct TraumaCase {
    const char* name;
    TextList diagnoses;
    TextList procedures;
    bool result;
    std::string traumaHrg;
    std::string dominantProcedure;
    std::string gateField;
    std::string gatePosition;
};

TEST(TraumaComponent, RefinesTheDiagnosisResultByTheDominantTraumaProcedure) {
    ComponentTables tables = traumaTables();
    TraumaComponent component;
    ASSERT_TRUE(component.prepare(tables.engine, *tables.database));

    const std::vector<TraumaCase> cases = {
        {"no trauma procedure", {"T001"}, {"X1"}, true, "VA01A", "<absent>", "Diagnosis", "0"},
        {"dominant trauma procedure refines", {"T001"}, {"X1", "M03", "M01"}, true, "VA02A", "M01", "Procedure", "2"},
        {"equal ranks: the first wins, no refinement", {"T001"}, {"M02", "M01"}, true, "VA01A", "M02", "Procedure",
         "0"},
        {"dominant procedure without triggers", {"T001"}, {"M04", "M01"}, true, "VA01A", "M04", "Procedure", "0"},
        {"diagnosis rules do not match", {"T002"}, {"M01"}, true, "<absent>", "<absent>", "Diagnosis", "0"},
        {"not a trauma diagnosis", {"A000"}, {"M01"}, true, "<absent>", "<absent>", "Diagnosis", "0"},
        {"no diagnosis", {}, {"M01"}, false, "<absent>", "<absent>", "<absent>", "<absent>"},
    };
    for (const TraumaCase& c : cases) {
        SCOPED_TRACE(c.name);
        EpisodeRecord record = testing::makeRecord({{{"Diagnosis", c.diagnoses}, {"Procedure", c.procedures}}, {}});
        EXPECT_EQ(component.apply(record), c.result);
        EXPECT_EQ(valueOf(record, "TraumaHRG"), c.traumaHrg);
        EXPECT_EQ(valueOf(record, "DomTraumaProcedure"), c.dominantProcedure);
        EXPECT_EQ(valueOf(record, "GateTriggerField"), c.gateField);
        EXPECT_EQ(valueOf(record, "GateTriggerPos"), c.gatePosition);
    }
}

TEST(TraumaComponent, WithoutItsTablesFindsNothing) {
    testing::TableTexts texts;
    texts.triggers += "Core4,ICD,T001,TRUE,VA01A,,TRUE,\n";  // no procedure triggers, no hierarchy
    ComponentTables tables(texts);
    TraumaComponent component;
    EXPECT_FALSE(component.prepare(tables.engine, *tables.database));
    EpisodeRecord record = testing::makeRecord({{{"Diagnosis", {"T001"}}, {"Procedure", {"M01"}}}, {}});
    component.apply(record);
    EXPECT_EQ(record.findValue("TraumaHRG"), nullptr);
}

}  // namespace
}  // namespace casemix
