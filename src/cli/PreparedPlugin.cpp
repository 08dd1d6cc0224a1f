#include "cli/PreparedPlugin.h"

#include <cstdio>

namespace casemix::cli {

std::string tablesFolder(const std::string& given) {
    if (given.empty()) return defaultTablesFolder();
    if (given.back() == '/') return given;
    return given + "/";
}

std::string defaultTablesFolder() { return executableFolder() + "demo-tables/"; }

bool openPlugin(PluginLibrary& plugin, const std::string& pluginPath) {
    if (plugin.open(pluginPath.empty() ? defaultPluginPath() : pluginPath)) return true;
    std::fprintf(stderr, "casemix: %s\n", plugin.failureReason().c_str());
    return false;
}

bool preparePlugin(const PluginLibrary& plugin, const std::string& folder) {
    if (plugin.prepare(folder)) return true;
    const char* reason = plugin.lastPrepareError();
    std::fprintf(stderr, "casemix: preparation failed with the tables in %s: %s\n", folder.c_str(),
                 reason != nullptr && *reason != '\0' ? reason : "no reason given");
    return false;
}

}  // namespace casemix::cli
