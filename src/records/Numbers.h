#pragma once
// Whole numbers read from and written to record texts.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace casemix {

// The one integer-to-text conversion: shortest signed decimal ("-5", "0", "87").
std::string formatInteger(int32_t value);

// The leading whole number of a text: leading white space, an optional sign,
// then digits up to the first other character; 0 when there are no digits.
// A number beyond the signed 32-bit range saturates at its limit.
int32_t leadingWholeNumber(std::string_view text);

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
