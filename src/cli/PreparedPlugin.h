#pragma once
// Opens the plug-in and prepares it with a tables folder, reporting on
// stderr why either step failed; shared by every command that groups or
// describes modes.

#include <string>

#include "cli/PluginLibrary.h"

namespace casemix::cli {

// The folder as the plug-in wants it: the table file names are appended to
// it as they stand, so it must end with "/".
std::string tablesFolder(const std::string& given);
// The enciphered demo tables the build puts beside the executable.
std::string defaultTablesFolder();

// Opens pluginPath (the default library when empty); false after printing the reason.
bool openPlugin(PluginLibrary& plugin, const std::string& pluginPath);
// Prepares with the folder; false after printing the library's reason and the folder.
bool preparePlugin(const PluginLibrary& plugin, const std::string& folder);

}  // namespace casemix::cli
