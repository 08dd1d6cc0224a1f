#include "apc/SpellValidator.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "ApcFixture.h"

namespace casemix::testing {
namespace {

// Changes to a consistent episode whose "Id" is its number; the value "-" removes the item.
using Changes = std::map<std::string, std::string>;

struct SpellCheckCase {
    const char* name;
    std::vector<Changes> episodes;
    bool spellHasId;
    bool valid;
    std::vector<ErrorEntry> errors;
};

void PrintTo(const SpellCheckCase& c, std::ostream* out) { *out << c.name; }

ErrorEntry spellEntry(const char* field, int32_t code) { return plainError(field, "", code, EpisodeSection); }

const SpellCheckCase kCases[] = {
    {"ConsistentSpell", {{}, {}}, true, true, {}},
    {"ZeroEpisodes", {}, true, false, {spellEntry("", SpellExceedsEpisodes)}},
    {"EightySevenEpisodes", std::vector<Changes>(87), true, true, {}},
    {"EightyEightEpisodes", std::vector<Changes>(88), true, false, {spellEntry("", SpellExceedsEpisodes)}},
    {"InconsistentFieldReportedOnce",
     {{{"SEX", "1"}}, {{"SEX", "2"}}, {{"SEX", "1"}}},
     true, false, {spellEntry("SEX", InconsistentInSpell)}},
    {"MissingFieldIsInconsistent", {{}, {{"ADMISORC", "-"}}}, true, false, {spellEntry("ADMISORC", InconsistentInSpell)}},
    {"FieldsReportedInTheirOrder",
     {{}, {{"ADMISORC", "51"}, {"CLASSPAT", "2"}}},
     true, false, {spellEntry("CLASSPAT", InconsistentInSpell), spellEntry("ADMISORC", InconsistentInSpell)}},
    {"AgeFalls", {{{"Age", "40"}}, {{"Age", "39"}}}, true, false, {spellEntry("Age", FallsInSpell)}},
    {"AgeRisesByOneInAShortEpisode", {{{"Age", "40"}, {"EpiDurValue", "100"}}, {{"Age", "41"}}}, true, true, {}},
    {"AgeRisesByTwoInAShortEpisode",
     {{{"Age", "40"}, {"EpiDurValue", "364"}}, {{"Age", "42"}}},
     true, false, {spellEntry("Age", RisesMoreThanExpected)}},
    {"AgeRisesByTwoInALongEpisode", {{{"Age", "40"}, {"EpiDurValue", "400"}}, {{"Age", "42"}}}, true, true, {}},
    {"ExtremeAgesDoNotOverflow",
     {{{"Age", "-99999999999"}, {"EpiDurValue", "99999999999"}}, {{"Age", "99999999999"}}},
     true, false, {spellEntry("Age", RisesMoreThanExpected)}},
    // (2147483647 + 365) / 365 = 5883517: the allowed rise is worked out wide, then compared.
    {"RiseAllowedAfterASaturatedDurationIsWorkedOutWide",
     {{{"Age", "0"}, {"EpiDurValue", "99999999999"}}, {{"Age", "5883517"}}},
     true, true, {}},
    {"MissingAgeStopsTheCheck",
     {{{"SEX", "1"}}, {{"SEX", "2"}, {"Age", "-"}}, {{"CLASSPAT", "2"}}},
     false, false, {spellEntry("SEX", InconsistentInSpell), messageError("Age", "Age must be present in every episode")}},
    {"RepeatedIdReportedOnce",
     {{{"Id", "1"}}, {{"Id", "2"}}, {{"Id", "1"}}, {{"Id", "2"}}},
     true, false, {spellEntry("Id", NotUniqueInSpell)}},
    {"IdRepeatedAtTheEndOfTheLongestSpell",
     [] {
         std::vector<Changes> episodes(87);
         episodes.back() = {{"Id", "1"}};
         return episodes;
     }(),
     true, false, {spellEntry("Id", NotUniqueInSpell)}},
    {"IdsAreComparedOnlyBetweenEpisodesThatHaveThem",
     {{{"Id", "-"}}, {{"Id", "1"}}, {{"Id", "-"}}, {{"Id", "1"}}},
     true, true, {}},
    {"SpellWithoutId", {{}, {}}, false, false, {plainError("Id", "", IsBlank, SpellSection)}},
};

class SpellValidatorTest : public ::testing::TestWithParam<SpellCheckCase> {};

TEST_P(SpellValidatorTest, ReportsEachSpellFaultOnce) {
    const SpellCheckCase& c = GetParam();
    auto database = loadTables(apcTables());
    SpellValidator validator(*database);
    validator.addRule("", false, "Id");
    for (const char* field : {"SEX", "CLASSPAT", "ADMIMETH", "ADMISORC"}) validator.addConsistencyField(field);

    SpellRecord spell;
    if (c.spellHasId) spell.setValue("Id", "S1");
    spell.episodes.reserve(c.episodes.size());
    for (const Changes& changes : c.episodes) {
        EpisodeRecord& episode = spell.episodes.emplace_back(
            makeEpisode({{"SEX", "1"}, {"CLASSPAT", "1"}, {"ADMIMETH", "11"}, {"ADMISORC", "19"}, {"Age", "40"}}));
        episode.setValue("Id", std::to_string(spell.episodes.size()));
        for (const auto& [item, value] : changes) {
            if (value == "-")
                episode.values.erase(item);
            else
                episode.setValue(item, value);
        }
    }

    EXPECT_EQ(validator.validate(spell), c.valid);
    EXPECT_EQ(spell.errors, c.errors);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpellValidatorTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace casemix::testing
