// The synthetic table set and its requests: deterministic for a seed, of the
// promised size, and loadable to the end of every table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "reference/ReferenceDatabase.h"
#include "tablefiles/SyntheticTables.h"

namespace casemix {
namespace {

size_t lines(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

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
    EXPECT_EQ(db.findValidationList("OPCS")->size(), 10600u);  // with the approach and site codes
    EXPECT_EQ(db.findTriggerCodes("Core1", "ICD")->size(), 12000u);
    EXPECT_EQ(db.findTriggerCodes("Core1", "OPCS")->size(), 10000u);
    EXPECT_NE(db.findTriggerCodes("Core4", "OPCS"), nullptr);  // stored from its combination rows
    for (const char* list : {"Approach", "Site", "ProcHier", "DiagHier", "PCCHier", "NCCHier", "MTPH", "PNCO"})
        EXPECT_NE(db.findCodeList(list), nullptr) << list;
}

TEST(SyntheticTablesTest, RequestsDependOnModeSeedAndRecordCount) {
    struct Case {
        const char* mode;
        size_t records;
        const char* recordMark;  // appears once per episode or day
    };
    const std::vector<Case> cases = {{"APC", 3, "\"PROCODET\""}, {"APC", 87, "\"PROCODET\""}, {"ACC", 2, "\"ACC_CCUF\""},
                                     {"PCC", 4, "\"CCDate\""},    {"NCC", 99, "\"CCDate\""},    {"NAC", 1, "\"FIRSTATT\""},
                                     {"EM", 1, "\"AEPatGroup\""}, {"NRD", 1, "\"RenalMod\""}};
    for (const Case& c : cases) {
        SyntheticRequestOptions options;
        options.mode = c.mode;
        options.count = 5;
        options.records = c.records;
        const std::vector<std::string> first = syntheticRequests(options);
        const std::vector<std::string> again = syntheticRequests(options);
        options.seed = 2;
        const std::vector<std::string> other = syntheticRequests(options);
        ASSERT_EQ(first.size(), 5u) << c.mode;
        EXPECT_EQ(first, again) << c.mode;
        EXPECT_NE(first, other) << c.mode;
        EXPECT_TRUE(first[0].starts_with(std::string("{\"Group\":\"") + c.mode + "\"")) << first[0];
        EXPECT_EQ(occurrences(first[0], c.recordMark), c.records) << first[0];
        EXPECT_NE(first[0], first[1]) << c.mode;
    }
}

TEST(SyntheticTablesTest, AnUnknownModeGetsNoRequests) {
    for (const char* mode : {"", "apc", "XYZ"}) {
        SyntheticRequestOptions options;
        options.mode = mode;
        options.count = 3;
        EXPECT_TRUE(syntheticRequests(options).empty()) << mode;
    }
}

}  // namespace
}  // namespace casemix
