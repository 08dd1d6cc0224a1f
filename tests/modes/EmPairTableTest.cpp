// The pair table finds the combination rule sets of exactly the pair looked
// up, whatever the lengths of its codes and whatever marks the codes hold.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modes/EmPairTable.h"

namespace casemix {
namespace {

TEST(EmPairTableTest, FindsTheKeyOfThePairAndNoOther) {
    const std::vector<std::string> keys = {"I 05+T 07",       "I 05+T 7",         "I 5+T 07",
                                           "I +T 01",         "I 01+T ",          "I ABCDEFG+T 1234567",
                                           "I ABCDEFGH+T 01", "I 01+T ABCDEFGHI", "I A+T B+T C",
                                           "X 05+T 07",       "I 05-T 08"};
    TriggerCodeMap combinations;
    for (size_t i = 0; i < keys.size(); ++i) combinations[keys[i]].resize(i + 1);
    EmPairTable table;
    table.build(combinations);

    struct Case {
        std::string investigation;
        std::string treatment;
        const char* key;  // nullptr: no rule sets
    };
    const std::vector<Case> cases = {
        {"05", "07", "I 05+T 07"},
        {"05", "7", "I 05+T 7"},
        {"5", "07", "I 5+T 07"},
        {"", "01", "I +T 01"},
        {"01", "", "I 01+T "},
        {"ABCDEFG", "1234567", "I ABCDEFG+T 1234567"},
        {"ABCDEFGH", "01", "I ABCDEFGH+T 01"},
        {"01", "ABCDEFGHI", "I 01+T ABCDEFGHI"},
        {"A", "B+T C", "I A+T B+T C"},
        {"A+T B", "C", "I A+T B+T C"},
        {"07", "05", nullptr},
        {"05", "08", nullptr},
        {"0", "5+T 07", nullptr},
        {"05", "070", nullptr},
        {"ABCDEFG", "123456", nullptr},
        {"ABCDEFGH", "0", nullptr},
        {"A", "B", nullptr},
        {"", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.investigation + " / " + c.treatment);
        const TriggerGroupList* expected = c.key ? &combinations.at(c.key) : nullptr;
        EXPECT_EQ(table.find(c.investigation, c.treatment).groups, expected);
    }
}

TEST(EmPairTableTest, ManyPairsStayFindableAndAnUnbuiltTableFindsNothing) {
    TriggerCodeMap combinations;
    for (int i = 0; i < 3000; ++i) combinations["I " + std::to_string(i) + "+T " + std::to_string(i % 7)];
    EmPairTable table;
    EXPECT_EQ(table.find("1", "1").groups, nullptr);
    table.build(combinations);
    for (int i = 0; i < 3000; ++i) {
        EXPECT_EQ(table.find(std::to_string(i), std::to_string(i % 7)).groups,
                  &combinations.at("I " + std::to_string(i) + "+T " + std::to_string(i % 7)));
        EXPECT_EQ(table.find(std::to_string(i), std::to_string(i % 7 + 1)).groups, nullptr);
    }
}

TEST(EmPairTableTest, GivesTheHrgThatSortsFirstAmongThePairsEntries) {
    TriggerCodeMap combinations;
    const auto groupsOf = [](std::vector<std::vector<std::string>> hrgs) {
        TriggerGroupList groups(hrgs.size());
        for (size_t g = 0; g < hrgs.size(); ++g)
            for (const std::string& hrg : hrgs[g]) groups[g].entries.emplace_back().hrg = hrg;
        return groups;
    };
    combinations["I 05+T 07"] = groupsOf({{"VB05Z", "VB07Z"}, {"\xC9" "B01Z", "VB03Z"}});
    combinations["I 05+T 08"] = groupsOf({{}, {}});
    combinations["I 05+T LONGTREATMENT"] = groupsOf({{"VB09Z"}, {"VB04Z"}});
    EmPairTable table;
    table.build(combinations);

    struct Case {
        const char* treatment;
        const char* lowest;  // nullptr: no entries
    };
    for (const Case& c : std::vector<Case>{{"07", "VB03Z"}, {"08", nullptr}, {"LONGTREATMENT", "VB04Z"}}) {
        SCOPED_TRACE(c.treatment);
        const EmPairTable::PairGroups pair = table.find("05", c.treatment);
        ASSERT_NE(pair.groups, nullptr);
        if (c.lowest == nullptr) {
            EXPECT_EQ(pair.lowestHrg, nullptr);
        } else {
            ASSERT_NE(pair.lowestHrg, nullptr);
            EXPECT_EQ(*pair.lowestHrg, c.lowest);
        }
    }
}

}  // namespace
}  // namespace casemix
