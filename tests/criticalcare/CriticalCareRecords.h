#pragma once
// Daily records and small table sets for the critical care tests, and
// readable error entries when an expectation fails.

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

#include "records/Records.h"
#include "support/TableFixture.h"

namespace casemix {

inline void PrintTo(const ErrorEntry& entry, std::ostream* out) {
    *out << "{" << entry.field << ", \"" << entry.value << "\", \"" << entry.index << "\", code " << entry.code
         << ", section " << entry.section << "}";
}

namespace testing {

using Values = std::map<std::string, std::string, std::less<>>;
using Arrays = std::map<std::string, TextList, std::less<>>;

// A record as the request reader fills it: an empty list leaves its array absent.
inline EpisodeRecord recordWith(const Values& values, const Arrays& arrays = {}) {
    EpisodeRecord record;
    record.values = values;
    for (const auto& [name, texts] : arrays)
        for (const std::string& text : texts) record.appendValue(name, text);
    return record;
}

inline Values with(Values values, const Values& more) {
    for (const auto& [name, value] : more) values[name] = value;
    return values;
}

// What every mode's rule engine needs, and a rule set that always passes.
inline TableTexts engineTables() {
    TableTexts texts;
    texts.lists = "Approach,Y751,1\nSite,Z942,1\n";
    texts.ruleDefs = "TRUE,True,Procedure,1,1,0,Default\n";
    return texts;
}

}  // namespace testing
}  // namespace casemix
