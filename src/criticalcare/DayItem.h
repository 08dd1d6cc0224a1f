#pragma once
// A day's item that an earlier step of the day already looked for, so the
// steps after it do not look again.

#include <string>
#include <string_view>

#include "records/Records.h"

namespace casemix {

// The item found, or else the item read now (and so added when absent).
inline std::string& heldValue(EpisodeRecord& day, std::string* found, std::string_view name) {
    return found != nullptr ? *found : day.valueRef(name);
}

}  // namespace casemix
