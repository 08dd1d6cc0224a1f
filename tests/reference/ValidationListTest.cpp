// A validation list answers whether a code is listed, whatever the code's
// length, and holds each code once.

#include <gtest/gtest.h>

#include <string>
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

}  // namespace
}  // namespace casemix
