#include "grouping/GlobalException.h"

#include "ComponentTables.h"

namespace casemix {
namespace {

using testing::ComponentTables;
using testing::valueOf;

TEST(GlobalException, ReportsAnExceptionOfChapterU) {
    testing::TableTexts texts;
    texts.lists = "G1,G1,1\nG2,G2,1\n";
    texts.ruleDefs = "IS_G1,DataItemInList,Diagnosis,1,1,0,G1\nIS_G2,DataItemInList,Diagnosis,1,1,0,G2\n";
    texts.triggers += "Core5,Default,0,IS_G1,WA01A,,TRUE,\nCore5,Default,0,IS_G2,UZ03Z,,TRUE,\n";
    ComponentTables tables(texts);
    GlobalException component;
    ASSERT_TRUE(component.prepare(tables.engine, *tables.database));

    struct Case {
        std::string primary;
        std::string exceptHrg;
        bool message;
    };
    for (const Case& c : std::vector<Case>{{"G1", "WA01A", false}, {"G2", "UZ03Z", true}, {"A00", "<absent>", false}}) {
        SCOPED_TRACE(c.primary);
        EpisodeRecord record = testing::makeRecord({{{"Diagnosis", {c.primary}}}, {}});
        EXPECT_TRUE(component.apply(record));
        EXPECT_EQ(valueOf(record, "ExceptHRG"), c.exceptHrg);
        if (c.message) {
            ASSERT_EQ(record.errors.size(), 1u);
            EXPECT_EQ(record.errors[0], messageError("EPISODE", "Global exception grouped to chaper U"));
        } else {
            EXPECT_TRUE(record.errors.empty());
        }
    }
}

TEST(GlobalException, IsNotPreparedWithoutTheListForEveryRecord) {
    testing::TableTexts texts;
    texts.triggers += "Core5,Default,1,TRUE,WA01A,,TRUE,\n";
    ComponentTables tables(texts);
    GlobalException component;
    EXPECT_FALSE(component.prepare(tables.engine, *tables.database));
    EpisodeRecord record;
    EXPECT_FALSE(component.apply(record));
    EXPECT_TRUE(record.values.empty());
}

}  // namespace
}  // namespace casemix
