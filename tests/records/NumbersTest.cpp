// Whole numbers read from and written to record texts.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "records/Numbers.h"

namespace casemix {
namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

TEST(FormatInteger, IsTheShortestSignedDecimal) {
    struct Case {
        int32_t value;
        const char* text;
    };
    for (const Case& c : {Case{0, "0"}, Case{87, "87"}, Case{-5, "-5"}, Case{kMax, "2147483647"},
                          Case{kMin, "-2147483648"}})
        EXPECT_EQ(formatInteger(c.value), c.text) << c.value;
}

TEST(LeadingWholeNumber, ReadsDigitsUpToTheFirstOtherCharacterAndSaturates) {
    struct Case {
        const char* text;
        int32_t value;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"+", 0},
        {" - 5", 0},
        {"12", 12},
        {"007", 7},
        {"  \t\n42", 42},
        {"+8", 8},
        {"-12days", -12},
        {"3.7", 3},
        {"1 2", 1},
        {"2147483647", kMax},
        {"2147483648", kMax},
        {"-2147483648", kMin},
        {"-2147483649", kMin},
        {"99999999999999999999999999", kMax},
        {"-99999999999999999999999999", kMin},
    };
    for (const Case& c : cases) EXPECT_EQ(leadingWholeNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(ParseWholeNumber, AcceptsOnlyASignAndDigitsWithinRange) {
    struct Case {
        const char* text;
        bool accepted;
        int32_t value;
    };
    const Case cases[] = {
        {"0", true, 0},          {"42", true, 42},           {"-7", true, -7},
        {"+7", true, 7},         {"2147483647", true, kMax}, {"-2147483648", true, kMin},
        {"", false, 0},          {"-", false, 0},            {" 1", false, 0},
        {"1 ", false, 0},        {"1.0", false, 0},          {"2147483648", false, 0},
        {"-2147483649", false, 0}, {"12a", false, 0},        {"0x10", false, 0},
    };
    for (const Case& c : cases) {
        int32_t value = 12345;
        EXPECT_EQ(parseWholeNumber(c.text, value), c.accepted) << '"' << c.text << '"';
        if (c.accepted) {
            EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        }
    }
}

}  // namespace
}  // namespace casemix
