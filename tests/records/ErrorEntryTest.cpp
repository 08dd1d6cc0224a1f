// The error catalogue, the section names and the three forms of an entry.

#include <gtest/gtest.h>

#include <string>

#include "records/ErrorEntry.h"

namespace casemix {
namespace {

TEST(ErrorCatalogue, HoldsTheTextOfEveryCode) {
    struct Case {
        int32_t code;
        const char* text;
    };
    const Case cases[] = {
        {None, ""},
        {BackwardsCompatibility, "Backwards compatibility"},
        {IsBlank, "is blank"},
        {IsInvalid, "is invalid"},
        {UZ01, "UZ01 - Invalid Primary Diagnosis"},
        {UZ02, "UZ02 - Poorly Coded Primary Diagnosis"},
        {NotUniqueInSpell, "is not unique in the spell"},
        {SpellExceedsEpisodes, "Spell exceeds 87 episodes"},
        {RisesMoreThanExpected, "rises by more than expected in the spell"},
        {FallsInSpell, "falls in episodes in the spell"},
        {InconsistentInSpell, "is inconsistent in spell"},
        {UZ05, "UZ05 - Invalid procedure for Casemix grouping purposes"},
        {UZ06, "UZ06 - Poorly coded procedure for Casemix grouping purposes"},
        {UZ14, "UZ14 - Renal (NRD) Error"},
        {UZ11, "UZ11 - Neonatal Critical Care Error"},
        {UZ21, "UZ21 - CCAC Inappropriate for NCC"},
        {UZ13, "UZ13 - ACC grouping error"},
        {UZ03, "UZ03 - Diagnosis Conflicts with Age"},
        {UZ04, "UZ04 - Diagnosis Conflicts with Anatomical Site"},
        {UZ15,
         "UZ15 - Burns primary diagnosis code of unspecified body region or with no subsequent total body "
         "surface area(TBSA) code"},
        // Outside the catalogue: no text rather than a read past its end.
        {20, ""},
        {-1, ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(errorMessage(c.code), c.text) << c.code;
    // The prefixes do not follow their numbers.
    EXPECT_EQ(UZ13 + 1, UZ03);
    EXPECT_EQ(UZ15, 19);
}

TEST(ErrorCatalogue, NamesTheTwoSections) {
    EXPECT_STREQ(sectionName(EpisodeSection), "episode");
    EXPECT_STREQ(sectionName(SpellSection), "spell");
    EXPECT_STREQ(sectionName(2), "");
    EXPECT_STREQ(sectionName(-1), "");
}

TEST(ErrorEntry, HasThreeForms) {
    struct Case {
        const char* name;
        ErrorEntry made;
        ErrorEntry expected;
    };
    const Case cases[] = {
        {"Indexed", indexedError("Diagnosis", "Q99", 3, IsInvalid, EpisodeSection),
         ErrorEntry{"Diagnosis", "Q99", "3", IsInvalid, EpisodeSection}},
        {"IndexedFromZero", indexedError("Procedure", "X", 0, UZ05, SpellSection),
         ErrorEntry{"Procedure", "X", "0", UZ05, SpellSection}},
        {"Plain", plainError("ADMIMETH", "", IsBlank, SpellSection),
         ErrorEntry{"ADMIMETH", "", "", IsBlank, SpellSection}},
        {"Message", messageError("SPELL", "Zero episode spell"),
         ErrorEntry{"SPELL", "Zero episode spell", "", BackwardsCompatibility, EpisodeSection}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.made, c.expected) << c.name;
}

}  // namespace
}  // namespace casemix
