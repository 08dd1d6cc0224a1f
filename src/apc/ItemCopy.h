#pragma once
// Items copied from an episode into the spell's outputs.

#include <string>

#include "records/Records.h"

namespace casemix {

// An item the source lacks is copied as empty, without creating it there:
// later steps test whether the source holds it. Gives the copy.
inline const std::string& copyItem(EpisodeRecord& to, const char* toName, const EpisodeRecord& from,
                                   const char* fromName) {
    const std::string* value = from.findValue(fromName);
    std::string& copy = to.valueRef(toName);
    if (value)
        copy = *value;
    else
        copy.clear();
    return copy;
}

}  // namespace casemix
