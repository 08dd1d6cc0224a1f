#pragma once
// What stands behind a casemix_grouper: one prepared state, read-only for
// its whole life, and how opening it went.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "plugin/ExplanationIndex.h"
#include "plugin/Preparation.h"

struct casemix_grouper {
    std::shared_ptr<const casemix::PreparedState> state;  // never null
    casemix::PrepareOutcome outcome;
    std::string folder;
    int32_t code = 0;  // a casemix_code
    // Built on the first explanation; read-only afterwards.
    mutable std::once_flag explanationIndexBuilt;
    mutable std::unique_ptr<const casemix::ExplanationIndex> explanationIndex;
};

namespace casemix {

// The casemix_code of a preparation's outcome.
int32_t codeOf(const PrepareOutcome& outcome);

// The info document of a grouper (see casemix.h).
std::string grouperInfo(const casemix_grouper& grouper);

}  // namespace casemix
