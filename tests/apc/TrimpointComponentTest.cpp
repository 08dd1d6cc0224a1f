#include "apc/TrimpointComponent.h"

#include <gtest/gtest.h>

#include "ApcFixture.h"

namespace casemix::testing {
namespace {

struct TrimpointCase {
    const char* name;
    bool spellForm;
    const char* hrg;
    const char* duration;  // nullptr: no "EpiDur"
    const char* method;    // nullptr: no "ADMIMETH"
    const char* trimpoint; // nullptr: nothing written
    const char* excess;
};

void PrintTo(const TrimpointCase& c, std::ostream* out) { *out << c.name; }

// EB10Z: episode 6, planned spell 5, other spell 8.
const TrimpointCase kCases[] = {
    {"EpisodeBeyondTrimpoint", false, "EB10Z", "10", nullptr, "6", "4"},
    {"EpisodeAtTrimpoint", false, "EB10Z", "6", nullptr, "6", "0"},
    {"NonNumericDurationIsZeroDays", false, "EB10Z", "ten", nullptr, "6", "0"},
    {"MissingDurationIsZeroDays", false, "EB10Z", nullptr, nullptr, "6", "0"},
    {"HugeDurationDoesNotOverflow", false, "EB10Z", "99999999999", nullptr, "6", "2147483641"},
    {"SpellPlannedAdmission", true, "EB10Z", "10", "12", "5", "5"},
    {"SpellEmergencyAdmission", true, "EB10Z", "10", "21", "8", "2"},
    {"SpellEmptyMethodIsOther", true, "EB10Z", "10", "", "8", "2"},
    {"SpellThirtyOneIsOther", true, "EB10Z", "10", "31", "8", "2"},
    {"HrgWithoutRowWritesNothing", false, "ZZ99Z", "10", nullptr, nullptr, nullptr},
};

class TrimpointComponentTest : public ::testing::TestWithParam<TrimpointCase> {};

TEST_P(TrimpointComponentTest, WritesTrimpointAndExcessBedDays) {
    const TrimpointCase& c = GetParam();
    auto database = loadTables(apcTables());
    TrimpointComponent component;
    component.prepare(database->trimpoints());

    EpisodeRecord record = makeEpisode({{"HRG", c.hrg}});
    if (c.duration) record.setValue("EpiDur", c.duration);
    if (c.method) record.setValue("ADMIMETH", c.method);
    EXPECT_TRUE(component.apply(record, c.spellForm));

    const char* trimpointItem = c.spellForm ? "SpellTrimpoint" : "Trimpoint";
    const char* excessItem = c.spellForm ? "SpellExcessBeddays" : "ExcessBeddays";
    EXPECT_EQ(valueOr(record, trimpointItem), c.trimpoint ? c.trimpoint : "<absent>");
    EXPECT_EQ(valueOr(record, excessItem), c.excess ? c.excess : "<absent>");
    EXPECT_EQ(record.findValue(c.spellForm ? "Trimpoint" : "SpellTrimpoint"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, TrimpointComponentTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrimpointComponentWithoutTable, ReportsFailureAndWritesNothing) {
    TrimpointComponent component;
    EpisodeRecord record = makeEpisode({{"HRG", "EB10Z"}, {"EpiDur", "10"}});
    EXPECT_FALSE(component.apply(record, false));
    EXPECT_EQ(record.findValue("Trimpoint"), nullptr);
}

}  // namespace
}  // namespace casemix::testing
