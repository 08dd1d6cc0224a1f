#pragma once
// Opens the plug-in and prepares it with a tables folder, reporting on
// stderr why either step failed; shared by every command that groups or
// describes modes. Also where the program finds its parts when none is
// named: the library, the tables and the settings files.

#include <memory>
#include <string>
#include <vector>

#include "cli/PluginLibrary.h"

namespace casemix::cli {

// The folder as the plug-in wants it: the table file names are appended to
// it as they stand, so it must end with "/". "" (none given) stays "", which
// preparePlugin takes as "the configured tables".
std::string tablesFolder(const std::string& given);

// The tables folder of a command, in order: the one given (--tables), the
// environment variable CASEMIX_TABLES, the key "tables" of the settings
// files (casemix.conf beside the plug-in, then $sysconfdir/casemix/casemix.conf;
// a relative folder there is taken from the file's folder), then the demo
// tables beside the program or installed under $datadir/casemix/demo-tables/.
struct TablesChoice {
    std::string folder;      // with its trailing "/"; "" when none was found
    std::string source;      // where it came from: "--tables", the variable, a settings file, "demo tables"
    std::string failure;     // no folder: every place looked at and why it gave none, or the refused file
};
TablesChoice chooseTablesFolder(const std::string& given, const std::string& pluginPath);

// The library the program opens when no --plugin is given: libcasemix.so
// beside the program (the build tree), then libcasemix.so.1 in the installed
// library folder relative to the program.
std::string pluginToOpen();

// The settings files the library and the program read, for the plug-in at pluginPath.
std::vector<std::string> settingsFilesOf(const std::string& pluginPath);

// Opens pluginPath (the default library when empty) and warns on stderr
// about settings files that any user can read; false after printing the reason.
bool openPlugin(PluginLibrary& plugin, const std::string& pluginPath);
// Prepares with the folder ("" for the configured tables, see
// chooseTablesFolder); false after printing the reason: the library's and
// the folder, or the places looked at for a folder.
bool preparePlugin(const PluginLibrary& plugin, const std::string& folder);
// Opens a grouper on the folder as preparePlugin prepares the library (the
// same folder chosen, the same reason printed); null after printing it.
std::unique_ptr<Grouper> openGrouper(const PluginLibrary& plugin, const std::string& folder);

}  // namespace casemix::cli
