#include "cli/VersionCommand.h"

#include <cstdio>

#include "casemix/casemix.h"
#include "cli/ExitCode.h"
#include "cli/PreparedPlugin.h"

namespace casemix::cli {

const char* programVersionLine() { return "casemix " CASEMIX_VERSION_STRING; }

int runVersion(const std::string& pluginPath) {
    std::printf("%s\n", programVersionLine());
    PluginLibrary plugin;
    if (!openPlugin(plugin, pluginPath)) return kFailure;
    const InfoRecord info = plugin.info();
    std::printf("library: %s %s (plug-in %s %d.%d)\n", plugin.path().c_str(), plugin.api().version(), info.pluginName,
                info.versionMajor, info.versionMinor);
    for (const std::string& file : settingsFilesOf(plugin.path())) std::printf("settings: %s\n", file.c_str());
    const TablesChoice tables = chooseTablesFolder("", plugin.path());
    if (tables.folder.empty())
        std::printf("tables: none (%s)\n", tables.failure.c_str());
    else
        std::printf("tables: %s (%s)\n", tables.folder.c_str(), tables.source.c_str());
    return kSuccess;
}

}  // namespace casemix::cli
