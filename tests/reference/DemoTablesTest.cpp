// The demonstration tables in the repository load whole: a blank line or a
// row of the wrong width would silently cut a table short.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "reference/ReferenceDatabase.h"

namespace casemix {
namespace {

TEST(DemoTablesTest, EveryTableLoadsToItsEnd) {
    PlainTextTables files;
    for (std::string name : ReferenceDatabase::kFileNames) {
        std::ifstream in(std::string(CASEMIX_SOURCE_DIR) + "/data/demo/" + name.substr(0, name.size() - 4),
                         std::ios::binary);
        ASSERT_TRUE(in) << name;
        std::ostringstream text;
        text << in.rdbuf();
        files.files[name] = text.str();
    }
    ReferenceDatabase db;
    EXPECT_TRUE(db.loadFrom(files)) << db.failureReason();
    for (const TableLoadReport& report : db.reports())
        EXPECT_EQ(report.endedBy, "end of data") << report.fileName << " stops at row " << report.endRow;
    EXPECT_NE(db.findCodeList("Approach"), nullptr);
    EXPECT_NE(db.findCodeList("Site"), nullptr);
    EXPECT_NE(db.findRuleSet("TRUE"), nullptr);
}

}  // namespace
}  // namespace casemix
