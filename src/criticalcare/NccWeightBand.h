#pragma once
// The weight band of a neonatal day, from the weight text "PerWt".

#include <string>
#include <string_view>

#include "records/Records.h"

namespace casemix {

// A usable weight (digits with at most one point, at most three digits on
// either side, above 0 and below 10) gives "0001_2000" up to 2.0 and
// "2001_9999" above; any other text is its own band, so that validation
// reports it.
std::string weightBand(std::string_view weight);

// Adds "PerWtBand" from "PerWt" when the day has a weight and no band yet.
// Returns the day's band item, given or added; null when it has none.
std::string* deriveWeightBand(EpisodeRecord& day);

}  // namespace casemix
