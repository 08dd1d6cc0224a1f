#pragma once
// One preparation: load the seven tables into a fresh state and prepare its
// modes. The state is complete and read-only once this returns; whoever
// holds it (the default grouper, a grouper handle) only groups with it.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "plugin/PrepareOutcome.h"
#include "plugin/PreparedState.h"
#include "reference/TableSource.h"

namespace casemix {

struct Preparation {
    // Null when the tables did not load or memory ran out; otherwise every
    // mode registered, each prepared or with its reason in the outcome.
    std::unique_ptr<PreparedState> state;
    PrepareOutcome outcome;
};

// Loads through load and prepares; never throws.
Preparation prepareState(const std::function<bool(ReferenceDatabase&)>& load);
// The enciphered tables of folder (which must end with "/") with the pass
// phrase given, or with the setting when none is given.
Preparation prepareFolder(const std::string& folder, const std::optional<std::string>& passPhrase);
// The same preparation over any table source (plain text in tests and tools).
Preparation prepareFrom(TableOpener& opener);

}  // namespace casemix
