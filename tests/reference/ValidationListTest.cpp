// A validation list answers whether a code is listed, whatever the code's
// length, and holds each code once.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "reference/ValidationList.h"

namespace casemix {
namespace {

TEST(ValidationListTest, ListsExactlyTheCodesInserted) {
    // Codes that share bytes, prefixes or a length, around the seven and
    // eight byte boundary, and a code with a NUL byte inside.
    const std::vector<std::string> listed = {"",        "A",        "AB",        "A01",     "A011",
                                             "A01.1",   "ABCDEF",   "ABCDEFG",   "ABCDEFGH", "ABCDEFGHIJKL",
                                             std::string("A\0B", 3)};
    const std::vector<std::string> unlisted = {" ",        "B",         "A0",       "A0 1",      "A01.",
                                               "A011 ",    "ABCDEFH",   "BBCDEFG",  "ABCDEFGI",  "ABCDEFGHIJK",
                                               "a01",      std::string("A\0", 2), std::string("A01\0", 4)};
    ValidationList list;
    for (const std::string& code : listed) EXPECT_TRUE(list.insert(code)) << code;
    EXPECT_FALSE(list.insert("A01"));
    EXPECT_EQ(list.size(), listed.size());
    for (const std::string& code : listed) EXPECT_TRUE(list.contains(code)) << code;
    for (const std::string& code : unlisted) EXPECT_FALSE(list.contains(code)) << code;
}

TEST(ValidationListTest, AnEmptyListHoldsNoCode) {
    const ValidationList list;
    EXPECT_TRUE(list.empty());
    for (const char* code : {"", "A", "ABCDEFGHIJ"}) EXPECT_FALSE(list.contains(code)) << code;
}

TEST(ValidationListTest, ThousandsOfCodesStayFindable) {
    ValidationList list;
    for (int i = 0; i < 20000; i += 2) list.insert("C" + std::to_string(i));
    EXPECT_EQ(list.size(), 10000u);
    for (int i = 0; i < 20000; ++i) EXPECT_EQ(list.contains("C" + std::to_string(i)), i % 2 == 0) << i;
}

TEST(ValidationListTest, EachCodeKeepsTheRowThatListedItFirst) {
    // Short codes sit in the table of numbers, longer ones in the map beside it;
    // the table grows several times while rows are added.
    ValidationList list;
    for (int i = 0; i < 200; ++i) list.insert("S" + std::to_string(i), i + 1);
    for (int i = 0; i < 20; ++i) list.insert("LONGCODE" + std::to_string(i), 1000 + i);
    EXPECT_FALSE(list.insert("S7", 5000));
    EXPECT_FALSE(list.insert("LONGCODE3", 5000));
    struct Case {
        const char* code;
        int32_t row;
    };
    for (const Case& c : {Case{"S0", 1}, Case{"S7", 8}, Case{"S199", 200}, Case{"LONGCODE0", 1000},
                          Case{"LONGCODE3", 1003}, Case{"S200", 0}, Case{"LONGCODE20", 0}, Case{"", 0}})
        EXPECT_EQ(list.rowOf(c.code), c.row) << c.code;
}

TEST(ValidationListTest, GivesItsCodesInTheOrderTheyWereListed) {
    ValidationList list;
    // Rows out of turn, codes of every length up to the longest short one and beyond it.
    const std::vector<std::pair<std::string, int32_t>> rows = {
        {"ABCDEFGHIJ", 4}, {"B", 2}, {"ABCDEFG", 6}, {"", 1}, {"A0\x7F\xC3\xA9", 5}, {"Z9", 3}, {"B", 9}};
    for (const auto& [code, row] : rows) list.insert(code, row);
    EXPECT_EQ(list.codes(), (std::vector<std::string>{"", "B", "Z9", "ABCDEFGHIJ", "A0\x7F\xC3\xA9", "ABCDEFG"}));
    EXPECT_TRUE(ValidationList().codes().empty());
}

TEST(ValidationListTest, ListsAreEqualWhenTheyHoldTheSameCodes) {
    const ValidationList list{"A01", "B02", "ABCDEFGHIJ"};
    struct Case {
        ValidationList other;
        bool equal;
        const char* what;
    };
    const Case cases[] = {
        {ValidationList{"ABCDEFGHIJ", "B02", "A01"}, true, "in another order"},
        {ValidationList{"A01", "B02"}, false, "a long code fewer"},
        {ValidationList{"A01", "B03", "ABCDEFGHIJ"}, false, "a short code different"},
        {ValidationList{"A01", "B02", "ABCDEFGHIK"}, false, "a long code different"},
        {ValidationList{"A01", "B02", "C03"}, false, "a short code in place of the long one"},
    };
    for (const Case& c : cases) EXPECT_EQ(list == c.other, c.equal) << c.what;
    ValidationList withRows;
    withRows.insert("B02", 7);
    withRows.insert("ABCDEFGHIJ", 8);
    withRows.insert("A01", 9);
    EXPECT_TRUE(list == withRows) << "rows do not count";
}

}  // namespace
}  // namespace casemix
