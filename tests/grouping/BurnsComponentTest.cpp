#include "grouping/BurnsComponent.h"

#include "ComponentTables.h"

namespace casemix {
namespace {

using testing::ComponentTables;
using testing::valueOf;

ComponentTables burnsTables() {
    testing::TableTexts texts;
    texts.lists = "B15,B15,1\nB16,B16,1\nB20,B20,1\nB30,B30,1\nB40,B40,1\n";
    texts.ruleDefs =
        "IS_B15,DataItemInList,Diagnosis,1,1,0,B15\n"
        "IS_B16,DataItemInList,Diagnosis,1,1,0,B16\n"
        "IS_B20,DataItemInList,Diagnosis,1,1,0,B20\n"
        "IS_B30,DataItemInList,Diagnosis,1,1,0,B30\n"
        "IS_B40,DataItemInList,Diagnosis,1,1,0,B40\n";
    // The error code column of a valid first-stage result keys the second stage.
    texts.triggers +=
        "Core7,Default,0,IS_B15,UZ15Z,,TRUE,UZ15\n"
        "Core7,Default,0,IS_B16,UZ16Z,,TRUE,UZ99\n"
        "Core7,Default,0,IS_B20,JB01A,,TRUE,K2\n"
        "Core7,Default,0,IS_B30,JB03A,,TRUE,K3\n"
        "Core7,Default,0,IS_B40,JB04A,,TRUE,\n"
        "Core3,HRG6,K2,NEVER,JB08A,,TRUE,\n"
        "Core3,HRG6,K2,TRUE,JB02A,,TRUE,\n"
        "Core3,HRG6,K3,NEVER,JB09A,,TRUE,\n";
    return ComponentTables(texts);
}

struct BurnsCase {
    const char* name;
    std::string primary;
    std::string burnHrg;
    bool unspecifiedBurnEntry;
};

TEST(BurnsComponent, GroupsInTwoStages) {
    ComponentTables tables = burnsTables();
    BurnsComponent component;
    ASSERT_TRUE(component.prepare(tables.engine, *tables.database));

    const std::vector<BurnsCase> cases = {
        {"unspecified burn", "B15", "UZ15Z", true},
        {"other error HRG raises nothing", "B16", "UZ16Z", false},
        {"second stage refines", "B20", "JB02A", false},
        {"second stage without a match keeps the first", "B30", "JB03A", false},
        {"no second-stage key keeps the first", "B40", "JB04A", false},
        {"not a burn", "A000", "<absent>", false},
    };
    for (const BurnsCase& c : cases) {
        SCOPED_TRACE(c.name);
        EpisodeRecord record = testing::makeRecord({{{"Diagnosis", {c.primary}}}, {}});
        EXPECT_TRUE(component.apply(record));
        EXPECT_EQ(valueOf(record, "BurnHRG"), c.burnHrg);
        if (c.unspecifiedBurnEntry) {
            ASSERT_EQ(record.errors.size(), 1u);
            EXPECT_EQ(record.errors[0], plainError("Diagnosis", "", UZ15, EpisodeSection));
        } else {
            EXPECT_TRUE(record.errors.empty());
        }
    }
}

TEST(BurnsComponent, WithoutItsTablesFindsNothing) {
    testing::TableTexts texts;
    texts.triggers += "Core7,Default,0,TRUE,JB01A,,TRUE,K2\n";  // no second stage
    ComponentTables tables(texts);
    BurnsComponent component;
    EXPECT_FALSE(component.prepare(tables.engine, *tables.database));
    EpisodeRecord record = testing::makeRecord({{{"Diagnosis", {"B20"}}}, {}});
    EXPECT_TRUE(component.apply(record));
    EXPECT_TRUE(record.values.empty());
}

}  // namespace
}  // namespace casemix
