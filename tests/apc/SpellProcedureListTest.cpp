#include "apc/SpellProcedureList.h"

#include <gtest/gtest.h>

#include <vector>

#include "ApcFixture.h"

namespace casemix::testing {
namespace {

struct AssemblyCase {
    const char* name;
    std::vector<TextList> episodeProcedures;
    TextList expected;
    std::vector<size_t> expectedEpisodes;  // which episode each element came from
};

void PrintTo(const AssemblyCase& c, std::ostream* out) { *out << c.name; }

const AssemblyCase kCases[] = {
    {"GapsShrinkAndTrailingBlanksVanish",
     {{"A", "", "", "B"}, {"C", ""}},
     {"A", "", "B", "|", "C"},
     {0, 0, 0, 0, 1}},
    {"LeadingBlanksLeaveOnePlaceholder", {{"", "A"}, {"B"}}, {"", "A", "|", "B"}, {0, 0, 0, 1}},
    {"AnEpisodeWithoutCodesStillSeparates", {{"A"}, {}, {"B"}}, {"A", "|", "|", "B"}, {0, 0, 1, 2}},
    {"GapDoesNotCarryIntoTheNextEpisode", {{"A", ""}, {"B"}}, {"A", "|", "B"}, {0, 0, 1}},
    {"NoEpisodes", {}, {}, {}},
};

class SpellProcedureListTest : public ::testing::TestWithParam<AssemblyCase> {};

TEST_P(SpellProcedureListTest, AssemblesCodesAndTheirEpisodes) {
    const AssemblyCase& c = GetParam();
    SpellRecord spell;
    spell.episodes.reserve(c.episodeProcedures.size());
    for (const TextList& procedures : c.episodeProcedures)
        spell.episodes.push_back(makeEpisode({}, {{"Procedure", procedures}, {"ProcedureOld", procedures}}));

    assembleSpellProcedures(spell);

    ASSERT_NE(spell.findArray("Procedure"), nullptr);
    EXPECT_EQ(*spell.findArray("Procedure"), c.expected);
    ASSERT_EQ(spell.procedureEpisodes.size(), c.expectedEpisodes.size());
    for (size_t i = 0; i < c.expectedEpisodes.size(); ++i)
        EXPECT_EQ(spell.procedureEpisodes[i], &spell.episodes[c.expectedEpisodes[i]]) << "element " << i;

    TextList allOld;
    for (const TextList& procedures : c.episodeProcedures) allOld.insert(allOld.end(), procedures.begin(), procedures.end());
    ASSERT_NE(spell.findArray("ProcedureOld"), nullptr);
    EXPECT_EQ(*spell.findArray("ProcedureOld"), allOld);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpellProcedureListTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace casemix::testing
