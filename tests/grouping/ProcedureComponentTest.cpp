#include "grouping/ProcedureComponent.h"

#include "ComponentTables.h"
#include "records/Numbers.h"

namespace casemix {
namespace {

using testing::ComponentTables;
using testing::valueOf;

ComponentTables procedureTables() {
    testing::TableTexts texts;
    texts.lists =
        "ProcHier,P01,5\nProcHier,P02,5\nProcHier,P03,9\nProcHier,Q01,\nProcHier,P05,3\nProcHier,P06,4\n"
        "ProcHier,P07,4\nAnotherP07,P07,1\n";
    // Passes only when a P07 other than the dominant one is recorded.
    texts.ruleDefs = "FURTHERP07,DataItemInList,Procedure,1,20,0,AnotherP07\n";
    texts.triggers +=
        "Core1,OPCS,P01,TRUE,FZ01A,,TRUE,\n"
        "Core1,OPCS,P02,TRUE,FZ02A,,TRUE,UZ06\n"
        "Core1,OPCS,P03,NEVER,FZ03A,,TRUE,\n"
        "Core1,OPCS,P06,TRUE,UZ01Z,,TRUE,UZ05\n"
        "Core1,OPCS,P07,FURTHERP07,FZ07A,,TRUE,\n";
    return ComponentTables(texts);
}

struct ProcedureCase {
    const char* name;
    TextList procedures;
    bool result;
    std::string dgvp;
    std::string position;  // "GateTriggerPos"
    std::string procHrg;
    int32_t errorCode;  // None: no entry
};

TEST(ProcedureComponent, GroupsTheDominantProcedure) {
    ComponentTables tables = procedureTables();
    ProcedureComponent component;
    ASSERT_TRUE(component.prepare(tables.engine, *tables.database));

    const std::vector<ProcedureCase> cases = {
        {"equal ranks: the first wins", {"P01", "P02"}, true, "P01", "0", "FZ01A", None},
        {"highest rank wins wherever it stands", {"P01", "P05", "P03"}, false, "P03", "2", "<absent>", None},
        {"blanked codes keep positions; poorly coded", {"", "P02", "P01"}, true, "P02", "1", "FZ02A", UZ06},
        {"invalid procedure", {"P06"}, true, "P06", "0", "UZ01Z", UZ05},
        {"ranked without triggers", {"P05"}, false, "P05", "0", "<absent>", None},
        {"rank -1 never wins", {"Q01"}, false, "<absent>", "<absent>", "<absent>", None},
        {"no ranked procedure", {"X99", ""}, false, "<absent>", "<absent>", "<absent>", None},
        {"the dominant procedure alone does not satisfy its own rule", {"P07"}, false, "P07", "0", "<absent>", None},
        {"a further listed procedure does", {"P07", "P07"}, true, "P07", "0", "FZ07A", None},
        {"no procedures", {}, false, "<absent>", "<absent>", "<absent>", None},
    };
    for (const ProcedureCase& c : cases) {
        SCOPED_TRACE(c.name);
        EpisodeRecord record = testing::makeRecord({{{"Procedure", c.procedures}}, {}});

        EXPECT_EQ(component.apply(record), c.result);
        EXPECT_EQ(valueOf(record, "DGVP"), c.dgvp);
        EXPECT_EQ(valueOf(record, "GateTriggerPos"), c.position);
        EXPECT_EQ(valueOf(record, "GateTriggerField"), c.dgvp == "<absent>" ? "<absent>" : "Procedure");
        EXPECT_EQ(valueOf(record, "ProcHRG"), c.procHrg);
        if (c.errorCode == None) {
            EXPECT_TRUE(record.errors.empty());
        } else {
            ASSERT_EQ(record.errors.size(), 1u);
            EXPECT_EQ(record.errors[0],
                      indexedError("Procedure", c.dgvp, leadingWholeNumber(c.position), c.errorCode, EpisodeSection));
        }
    }
}

TEST(ProcedureComponent, OverwritesTheGateValuesOfAnEarlierComponent) {
    ComponentTables tables = procedureTables();
    ProcedureComponent component;
    ASSERT_TRUE(component.prepare(tables.engine, *tables.database));
    EpisodeRecord record = testing::makeRecord(
        {{{"Procedure", {"X99", "P01"}}}, {{"GateTriggerField", "Diagnosis"}, {"GateTriggerPos", "0"}}});
    EXPECT_TRUE(component.apply(record));
    EXPECT_EQ(valueOf(record, "GateTriggerField"), "Procedure");
    EXPECT_EQ(valueOf(record, "GateTriggerPos"), "1");
}

TEST(ProcedureComponent, IsNotReadyWithoutTheHierarchy) {
    testing::TableTexts texts;
    texts.triggers += "Core1,OPCS,P01,TRUE,FZ01A,,TRUE,\n";
    ComponentTables tables(texts);
    ProcedureComponent component;
    EXPECT_FALSE(component.prepare(tables.engine, *tables.database));
    EpisodeRecord record = testing::makeRecord({{{"Procedure", {"P01"}}}, {}});
    EXPECT_FALSE(component.apply(record));
    EXPECT_TRUE(record.values.empty());
}

}  // namespace
}  // namespace casemix
