#include "records/Numbers.h"

#include <charconv>

namespace casemix {

std::string formatInteger(int32_t value) {
    char text[16];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    (void)ec;
    return std::string(text, end);
}

bool parseWholeNumber(std::string_view text, int32_t& value) {
    // Only a sign and digits: no white space before, nothing after.
    if (text.empty() || !(text[0] == '+' || text[0] == '-' || (text[0] >= '0' && text[0] <= '9'))) return false;
    const LeadingNumber found = scanLeadingNumber(text);
    if (!found.digits || !found.inRange || found.end != text.size()) return false;
    value = found.value;
    return true;
}

}  // namespace casemix
