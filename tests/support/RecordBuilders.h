#pragma once
// Building episode records as the request reader builds them, naming
// table cases, and printing error entries readably when an expectation fails.

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "records/Records.h"

namespace casemix {

inline void PrintTo(const ErrorEntry& entry, std::ostream* out) {
    *out << "{" << entry.field << ", \"" << entry.value << "\", \"" << entry.index << "\", code " << entry.code
         << ", section " << entry.section << "}";
}

namespace testing {

using Values = std::map<std::string, std::string, std::less<>>;
using Arrays = std::map<std::string, TextList, std::less<>>;

// One episode filled as the request reader fills it: an empty list in the
// request leaves its array absent.
inline EpisodeRecord episodeWith(const Values& values, const Arrays& arrays = {}) {
    EpisodeRecord episode;
    episode.values = values;
    for (const auto& [name, texts] : arrays) {
        for (const std::string& text : texts) episode.appendValue(name, text);
    }
    return episode;
}

// A test name from a case's description: its letters and digits.
inline std::string caseName(const char* description) {
    std::string name;
    for (const char* p = description; *p != '\0'; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    }
    return name;
}

}  // namespace testing
}  // namespace casemix
