#pragma once
// Whole numbers read from and written to record texts.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace casemix {

// The one integer-to-text conversion: shortest signed decimal ("-5", "0", "87").
std::string formatInteger(int32_t value);

// What the one reader of whole numbers in texts found: leading white space,
// an optional sign, then digits up to the first other character.
struct LeadingNumber {
    int32_t value = 0;     // saturated at the signed 32-bit limits; 0 without digits
    bool digits = false;   // whether any digit was read
    bool inRange = true;   // whether the number fits in 32 bits as written
    size_t end = 0;        // where reading stopped
};

constexpr LeadingNumber scanLeadingNumber(std::string_view text) {
    LeadingNumber found;
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const size_t firstDigit = i;
    int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > int64_t{1} << 32) magnitude = int64_t{1} << 32;  // already past either limit
    }
    const int64_t value = negative ? -magnitude : magnitude;
    found.digits = i > firstDigit;
    found.inRange = value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
    found.value = value > std::numeric_limits<int32_t>::max()   ? std::numeric_limits<int32_t>::max()
                  : value < std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::min()
                                                                : static_cast<int32_t>(value);
    found.end = i;
    return found;
}

// The leading whole number of a text: leading white space, an optional sign,
// then digits up to the first other character; 0 when there are no digits.
// A number beyond the signed 32-bit range saturates at its limit.
inline int32_t leadingWholeNumber(std::string_view text) { return scanLeadingNumber(text).value; }

// Day counts and ages are computed wide and clamped before they are
// compared, stored or written, so no input text can overflow them.
constexpr int32_t clamp32(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// A whole number of the reference tables: an optional sign and decimal
// digits only, within the signed 32-bit range. False for anything else,
// including the empty text.
bool parseWholeNumber(std::string_view text, int32_t& value);

}  // namespace casemix
