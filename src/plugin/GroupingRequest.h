#pragma once
// The parts of a request that the response needs besides the records. The
// texts point into the request text parsed in place, which outlives the response.

#include <string_view>
#include <vector>

namespace casemix {

using ItemNames = std::vector<std::string_view>;

struct GroupingRequest {
    std::string_view group;
    ItemNames extraSpellItems;
    ItemNames extraEpisodeItems;
};

}  // namespace casemix
