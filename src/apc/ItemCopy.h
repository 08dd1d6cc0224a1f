#pragma once
// Items copied from an episode into the spell's outputs.

#include <string>

#include "records/Records.h"

namespace casemix {

// An item the source lacks is copied as empty, without creating it there:
// later steps test whether the source holds it.
inline void copyItem(EpisodeRecord& to, const char* toName, const EpisodeRecord& from, const char* fromName) {
    const std::string* value = from.findValue(fromName);
    to.setValue(toName, value ? *value : std::string());
}

}  // namespace casemix
