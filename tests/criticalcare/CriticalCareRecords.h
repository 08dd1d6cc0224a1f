#pragma once
// Daily records and small table sets for the critical care tests; records
// are built as the mode tests build theirs (episodeWith).

#include <string>

#include "modes/EmRenalRecords.h"
#include "support/TableFixture.h"

namespace casemix::testing {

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

}  // namespace casemix::testing
