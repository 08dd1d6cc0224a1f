#include "grouping/DayCountedHrg.h"

namespace casemix {

std::string dayCountedHrg(const std::string& hrg, const EpisodeRecord& record, std::string_view dayCountItem) {
    const std::string* days = record.findValue(dayCountItem);
    const bool counted = days != nullptr && !days->empty() && *days != "0";
    const std::string_view dayText = counted ? std::string_view(*days) : std::string_view("1");
    std::string text;
    text.reserve(hrg.size() + 1 + dayText.size());
    text.append(hrg).append(1, '*').append(dayText);
    return text;
}

}  // namespace casemix
