#pragma once
// What the last preparation did, for the tables tool and the host's
// CS_LastPrepareError.

#include <string>
#include <vector>

#include "reference/ReferenceDatabase.h"

namespace casemix {

struct ModePrepareResult {
    std::string code;
    bool prepared = false;
};

struct PrepareOutcome {
    bool passPhraseFound = false;
    bool tablesLoaded = false;
    std::vector<TableLoadReport> tables;  // of the load this preparation attempted
    std::vector<ModePrepareResult> modes;  // ascending code order; empty when the tables failed
    std::string reason;                    // "" after a successful preparation

    bool succeeded() const { return reason.empty(); }
};

}  // namespace casemix
