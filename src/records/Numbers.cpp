#include "records/Numbers.h"

#include <boost/lexical_cast.hpp>
#include <charconv>

namespace casemix {

std::string formatInteger(int32_t value) {
    char text[16];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    (void)ec;
    return std::string(text, end);
}

int32_t leadingWholeNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > int64_t{1} << 32) magnitude = int64_t{1} << 32;  // already past either limit
    }
    return clamp32(negative ? -magnitude : magnitude);
}

bool parseWholeNumber(std::string_view text, int32_t& value) {
    if (text.empty()) return false;
    size_t digits = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (digits == text.size()) return false;
    for (size_t i = digits; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return boost::conversion::try_lexical_convert(text, value);
}

}  // namespace casemix
