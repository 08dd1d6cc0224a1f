#include "grouping/ProcedureCodeCombination.h"

#include "ComponentTables.h"

namespace casemix {
namespace {

using testing::ComponentTables;
using testing::valueOf;

ComponentTables combinationTables() {
    testing::TableTexts texts;
    texts.lists = "WithR01,R01,1\nWithC03,C03,1\nWithC05,C05,1\n";
    texts.ruleDefs =
        "HAS_R01,DataItemInList,Procedure,1,20,0,WithR01\n"
        "HAS_C03,DataItemInList,Procedure,1,20,0,WithC03\n"
        "HAS_C05,DataItemInList,Procedure,1,20,0,WithC05\n";
    texts.combinations +=
        "C01,HAS_R01,C99\n"
        "C02,NEVER,C98\n"
        "C03,TRUE,C97\n"
        "C03,TRUE,C96\n"
        "C04,HAS_C03,C95\n"
        "C05,HAS_C05,C94\n";
    return ComponentTables(texts);
}

struct CombinationCase {
    const char* name;
    TextList before;
    TextList after;
    std::string position;  // "GateTriggerPos" afterwards
};

TEST(ProcedureCodeCombination, ReplacesTheTriggerAndBlanksTheCodesItUsed) {
    ComponentTables tables = combinationTables();
    ProcedureCodeCombination component;
    ASSERT_TRUE(component.prepare(tables.codeDeletion, tables.engine, *tables.database));

    const std::vector<CombinationCase> cases = {
        {"later code used", {"C01", "X1", "R01"}, {"C99", "X1", ""}, "0"},
        {"earlier code used", {"R01", "C01"}, {"", "C99"}, "1"},
        {"no row passes: unchanged, position still set", {"X1", "C02"}, {"X1", "C02"}, "1"},
        {"first passing row only", {"C03"}, {"C97"}, "0"},
        {"a code blanked by an earlier match is not combined", {"C04", "C03"}, {"C95", ""}, "0"},
        {"a result stands where the trigger itself was used", {"C05"}, {"C94"}, "0"},
        {"no rows at all", {"X1", ""}, {"X1", ""}, "<absent>"},
        {"no procedures", {}, {}, "<absent>"},
    };
    for (const CombinationCase& c : cases) {
        SCOPED_TRACE(c.name);
        EpisodeRecord record = testing::makeRecord({{{"Procedure", c.before}}, {}});
        EXPECT_TRUE(component.apply(record));
        EXPECT_EQ(record.arrayRef("Procedure"), c.after);
        EXPECT_EQ(valueOf(record, "GateTriggerField"), "Procedure");
        EXPECT_EQ(valueOf(record, "GateTriggerPos"), c.position);
    }
}

TEST(ProcedureCodeCombination, IsNotReadyWithoutApproachAndSite) {
    testing::TableTexts bare;
    bare.ruleDefs = "TRUE,True,Procedure,1,1,0,Default\n";
    bare.combinations += "C03,TRUE,C97\n";
    std::unique_ptr<ReferenceDatabase> database = testing::loadTables(bare);
    RuleEngine engine;
    CodeDeleteLogic codeDeletion;
    ProcedureCodeCombination component;
    EXPECT_FALSE(component.prepare(codeDeletion, engine, *database));
    EpisodeRecord record = testing::makeRecord({{{"Procedure", {"C03"}}}, {}});
    EXPECT_FALSE(component.apply(record));
    EXPECT_EQ(record.arrayRef("Procedure"), TextList{"C03"});
    EXPECT_TRUE(record.values.empty());
}

}  // namespace
}  // namespace casemix
