// The figures of a run's report, counted from responses as the modes write them.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cli/ResponseFields.h"
#include "cli/RunProfile.h"
#include "cli/RunReport.h"

namespace casemix::testing {
namespace {

using cli::RunProfile;

TEST(RunProfile, CountsSpellHrgsOrElseEpisodeHrgsErrorsFlagsAndStays) {
    RunProfile profile;
    // A spell HRG stands for its episodes; stay 7 against trim point 4 is 3 over.
    profile.add("APC",
                R"({"Success":true,"Id":"a","HRG":"EB10A","GroupingMethodFlag":"D","SpellReportingEpiDur":"7","SpellTrimpoint":"4","SpellExcessBeddays":"3",)"
                R"("Episodes":[{"Id":"1","Success":true,"HRG":"EB10B","GroupingMethodFlag":"P"}]})",
                2);
    // Without a spell HRG every episode's counts, flags too; errors of both levels count.
    profile.add("ACC",
                R"({"Success":false,"Errors":[{"Field":"PLUGIN","Message":"m","Value":"","Index":""}],"Episodes":[)"
                R"({"Id":"1","Success":false,"Errors":[{"Field":"BRSD","Message":"is invalid","Value":"x","Index":""}],"HRG":"UZ01Z"},)"
                R"({"Id":"2","Success":true,"HRG":"XC02Z","GroupingMethodFlag":"G"}]})",
                3);
    // Not JSON (the plug-in answers "{}" to such a request): a failed spell of no HRG.
    profile.add("APC", "{}", 1);
    profile.add("", "not json", 1);

    const std::map<std::string, std::pair<int64_t, int64_t>> modes = {{"", {1, 0}}, {"ACC", {1, 0}}, {"APC", {2, 1}}};
    ASSERT_EQ(profile.modes().size(), modes.size());
    for (const auto& [mode, counts] : profile.modes())
        EXPECT_EQ(std::make_pair(counts.spells, counts.successes), modes.at(mode)) << mode;
    EXPECT_EQ(profile.total().records, 7);
    EXPECT_EQ(profile.hrgs(), (std::map<std::string, int64_t>{{"EB10A", 1}, {"UZ01Z", 1}, {"XC02Z", 1}}));
    EXPECT_EQ(profile.chapters(), (std::map<std::string, int64_t>{{"E", 1}, {"U", 1}, {"X", 1}}));
    EXPECT_EQ(profile.methodFlags(), (std::map<std::string, int64_t>{{"D", 1}, {"G", 1}}));
    EXPECT_EQ(profile.errors(), (std::map<std::pair<std::string, std::string>, int64_t>{{{"BRSD", "is invalid"}, 1},
                                                                                         {{"PLUGIN", "m"}, 1}}));
    EXPECT_EQ(profile.stayBins(), (std::array<int64_t, 7>{0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(profile.excessBins(), (std::array<int64_t, 7>{0, 0, 0, 1, 0, 0, 0}));

    RunProfile twice = profile;
    twice.merge(profile);
    EXPECT_EQ(twice.total().spells, 8);
    EXPECT_EQ(twice.hrgs().at("EB10A"), 2);
    EXPECT_EQ(twice.stayBins()[3], 2);
}

TEST(RunProfile, ARequestsModeAndSpellIdAreReadWhereverTheyStand) {
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {R"({"Group":"APC","Spell":{"Id":"s1","Episodes":[{"Id":"e1"}]}})", "APC", "s1"},
        {R"({"Spell":{"Episodes":[{"Id":"e1"}],"Id":"s2"},"Group":"EM"})", "EM", "s2"},
        {R"({"Group":"NAC","Spell":{"Episodes":[{"Id":"e1"}]}})", "NAC", ""},
        {R"({"Group":7,"Spell":{"Id":3}})", "", ""},
        {"not json", "", ""},
    };
    for (const auto& [request, mode, spellId] : cases) {
        const cli::RequestKeys keys = cli::requestKeys(request);
        EXPECT_EQ(keys.mode, mode) << request;
        EXPECT_EQ(keys.spellId, spellId) << request;
    }
}

}  // namespace
}  // namespace casemix::testing

namespace casemix::testing {
namespace {

TEST(RunReport, TextsFromResponsesCannotBreakOutOfThePage) {
    cli::RunProfile profile;
    profile.add("APC",
                R"({"Success":false,"HRG":"<b>bold</b>","Episodes":[{"Id":"1","Success":false,)"
                R"("Errors":[{"Field":"F\"'&","Message":"</script><script>alert(1)</script><!--","Value":"","Index":""}]}]})",
                1);
    const std::string page = cli::runReportHtml(profile, {"in<put>.jsonl", "", ""});
    for (const char* raw : {"<b>bold", "<script>alert", "<!--", "in<put>", "F\"'&"})
        EXPECT_EQ(page.find(raw), std::string::npos) << raw;
    EXPECT_NE(page.find("&lt;b&gt;bold&lt;/b&gt;"), std::string::npos);
    EXPECT_NE(page.find("\\u003cb>bold\\u003c/b>"), std::string::npos);  // in the charts' data
}

}  // namespace
}  // namespace casemix::testing
