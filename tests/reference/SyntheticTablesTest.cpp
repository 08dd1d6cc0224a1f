// The synthetic table set: deterministic for a seed, of the promised size,
// and loadable to the end of every table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "reference/ReferenceDatabase.h"
#include "reference/SyntheticTables.h"

namespace casemix {
namespace {

size_t lines(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

TEST(SyntheticTablesTest, SameSeedSameTablesOtherSeedOtherTables) {
    const PlainTextTables a = synthesizeTables({0.05, 7});
    const PlainTextTables b = synthesizeTables({0.05, 7});
    const PlainTextTables c = synthesizeTables({0.05, 8});
    EXPECT_EQ(a.files, b.files);
    EXPECT_NE(a.files.at("RuleDefs.csv.enc"), c.files.at("RuleDefs.csv.enc"));
}

TEST(SyntheticTablesTest, ScaleOneHasRealisticSizeAndLoadsWhole) {
    PlainTextTables tables = synthesizeTables({1.0, 1});
    EXPECT_NEAR(double(lines(tables.files.at("RuleDefs.csv.enc"))), 30000, 100);
    EXPECT_NEAR(double(lines(tables.files.at("TriggerAndRulesToHrg.csv.enc"))), 100000, 5000);
    ReferenceDatabase db;
    ASSERT_TRUE(db.loadFrom(tables)) << db.failureReason();
    for (const TableLoadReport& report : db.reports())
        EXPECT_EQ(report.endedBy, "end of data") << report.fileName << " row " << report.endRow;
    ASSERT_NE(db.findValidationList("ICD"), nullptr);
    EXPECT_EQ(db.findValidationList("ICD")->size(), 12000u);
    EXPECT_EQ(db.findValidationList("OPCS")->size(), 10000u);
    EXPECT_EQ(db.findTriggerCodes("Core1", "ICD")->size(), 12000u);
    EXPECT_EQ(db.findTriggerCodes("Core1", "OPCS")->size(), 10000u);
    EXPECT_NE(db.findTriggerCodes("Core4", "OPCS"), nullptr);  // stored from its combination rows
    for (const char* list : {"Approach", "Site", "ProcHier", "DiagHier", "PCCHier", "NCCHier"})
        EXPECT_NE(db.findCodeList(list), nullptr) << list;
}

}  // namespace
}  // namespace casemix
