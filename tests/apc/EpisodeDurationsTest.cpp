#include "apc/EpisodeDurations.h"

#include <gtest/gtest.h>

#include "ApcFixture.h"

namespace casemix::testing {
namespace {

struct DurationCase {
    const char* name;
    const char* duration;  // nullptr: absent
    const char* criticalCare;
    const char* rehabilitation;
    const char* palliativeCare;
    const char* patientClass;
    const char* net;
    TextList durations;
    const char* reporting;
};

void PrintTo(const DurationCase& c, std::ostream* out) { *out << c.name; }

const DurationCase kCases[] = {
    {"NetOfCareDays", "10", "3", "", "2", "1", "5", {"5", "3", "", "2"}, "5"},
    {"NeverBelowZero", "2", "5", nullptr, nullptr, "1", "0", {"0", "5", "", "0"}, "1"},
    {"ZeroDayDayCaseReportsZero", "2", "5", nullptr, nullptr, "2", "0", {"0", "5", "", "0"}, "0"},
    {"NonNumericCountsAsZero", "7 days", "x", "1", "", "2", "6", {"6", "x", "1", "0"}, "6"},
    {"MissingDurationIsZero", nullptr, nullptr, nullptr, nullptr, nullptr, "0", {"0", "", "", "0"}, "0"},
    {"WideArithmeticDoesNotOverflow", "2147483647", "-2147483648", "-2147483648", nullptr, "2", "2147483647",
     {"2147483647", "-2147483648", "-2147483648", "0"}, "2147483647"},
};

class EpisodeDurationsTest : public ::testing::TestWithParam<DurationCase> {};

TEST_P(EpisodeDurationsTest, DerivesNetAndReportingDurations) {
    const DurationCase& c = GetParam();
    EpisodeRecord episode;
    const std::pair<const char*, const char*> inputs[] = {{"EpiDur", c.duration},
                                                          {"CRITICALCAREDAYS", c.criticalCare},
                                                          {"REHABILITATIONDAYS", c.rehabilitation},
                                                          {"SPCDAYS", c.palliativeCare},
                                                          {"CLASSPAT", c.patientClass}};
    for (const auto& [item, value] : inputs)
        if (value) episode.setValue(item, value);

    applyEpisodeDurations(episode);

    EXPECT_EQ(valueOr(episode, "EpiDurValue"), c.duration ? c.duration : "");
    EXPECT_EQ(valueOr(episode, "EpiDur"), c.net);
    EXPECT_EQ(*episode.findArray("EpiDurArray"), c.durations);
    EXPECT_EQ(valueOr(episode, "ReportingEpiDur"), c.reporting);
    EXPECT_EQ(valueOr(episode, "SPCDAYS"), c.palliativeCare ? c.palliativeCare : "");
}

INSTANTIATE_TEST_SUITE_P(Cases, EpisodeDurationsTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace casemix::testing
