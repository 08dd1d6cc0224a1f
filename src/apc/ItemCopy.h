#pragma once
// Items copied from an episode into the spell's outputs.

#include <string>

#include "records/Records.h"

namespace casemix {

// A value found already, or empty for nullptr (an absent item). Gives the copy.
inline const std::string& copyValue(EpisodeRecord& to, const char* toName, const std::string* value) {
    std::string& copy = to.valueRef(toName);
    if (value)
        copy = *value;
    else
        copy.clear();
    return copy;
}

// An item the source lacks is copied as empty, without creating it there:
// later steps test whether the source holds it. Gives the copy.
inline const std::string& copyItem(EpisodeRecord& to, const char* toName, const EpisodeRecord& from,
                                   const char* fromName) {
    return copyValue(to, toName, from.findValue(fromName));
}

}  // namespace casemix
