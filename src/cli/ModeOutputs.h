#pragma once
// The response fields of one mode as the plug-in's schema document lists
// them: what a CSV result row holds.

#include <string>
#include <vector>

#include "cli/PluginLibrary.h"

namespace casemix::cli {

struct ModeOutputs {
    std::vector<std::string> spellFields;    // without "Id" and "Errors"; empty when the mode hides them
    std::vector<std::string> episodeFields;  // without "Id" and "Errors"

    // False when the schema of the prepared plug-in does not list the mode.
    static bool fromSchema(const PluginLibrary& plugin, const std::string& mode, ModeOutputs& outputs);
};

}  // namespace casemix::cli
