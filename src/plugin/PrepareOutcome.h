#pragma once
// What a preparation did, for the tables tool, the grouper's info and the
// host's CS_LastPrepareError.

#include <string>
#include <vector>

#include "reference/ReferenceDatabase.h"

namespace casemix {

struct ModePrepareResult {
    std::string code;
    bool prepared = false;
    std::string reason;  // why the mode could not be prepared; "" when it was
};

enum class PrepareFailure { none, argument, passPhrase, tables, mode, memory };

struct PrepareOutcome {
    bool passPhraseFound = false;
    bool tablesLoaded = false;
    PrepareFailure failure = PrepareFailure::none;
    std::vector<TableLoadReport> tables;   // of the load this preparation attempted
    std::vector<ModePrepareResult> modes;  // ascending code order; empty when the tables failed
    std::string fingerprint;               // of the tables loaded; "" when they did not load
    bool verified = false;                 // the set's manifest was present and matched
    std::string reason;                    // "" after a successful preparation

    bool succeeded() const { return reason.empty(); }
};

}  // namespace casemix
