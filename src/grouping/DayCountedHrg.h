#pragma once
// Unbundled care counted in days is listed as the HRG, "*" and the days.

#include <string>
#include <string_view>

#include "records/Records.h"

namespace casemix {

// hrg + "*" + the record's day count item; a missing, empty or "0" count
// counts as one day (the care was delivered at least once).
std::string dayCountedHrg(const std::string& hrg, const EpisodeRecord& record, std::string_view dayCountItem);

}  // namespace casemix
