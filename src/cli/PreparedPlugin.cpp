#include "cli/PreparedPlugin.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "settings/InstalledLayout.h"
#include "settings/SettingLookup.h"

namespace casemix::cli {

namespace {

constexpr const char* kTablesVariable = "CASEMIX_TABLES";
constexpr const char* kTablesKey = "tables";

std::string withSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string normal(const std::string& path) { return std::filesystem::path(path).lexically_normal().string(); }

bool isFolder(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

bool isFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

}  // namespace

std::string tablesFolder(const std::string& given) { return withSeparator(given); }

std::vector<std::string> settingsFilesOf(const std::string& pluginPath) {
    return settings::settingsFiles(folderOf(pluginPath));
}

TablesChoice chooseTablesFolder(const std::string& given, const std::string& pluginPath) {
    TablesChoice choice;
    if (!given.empty()) {
        choice.folder = tablesFolder(given);
        choice.source = "--tables";
        return choice;
    }
    const settings::Setting setting = settings::lookUpSetting(kTablesVariable, kTablesKey, settingsFilesOf(pluginPath));
    if (setting.value) {
        std::string folder = *setting.value;
        // A folder named in a settings file is read from that file's folder.
        if (folder.front() != '/' && setting.source != kTablesVariable) folder = folderOf(setting.source) + folder;
        choice.folder = tablesFolder(folder);
        choice.source = setting.source;
        return choice;
    }
    if (setting.refused) {
        // An unsafe settings file is named, never passed over for the demo tables.
        choice.failure = setting.failure;
        return choice;
    }
    const std::string program = executableFolder();
    const std::vector<std::string> demoFolders = {
        program + "demo-tables/",
        normal(program + settings::demoTablesFolderFromProgram()),
        settings::installedDemoTablesFolder(),
    };
    std::string looked;
    for (const std::string& folder : demoFolders) {
        if (isFolder(folder)) {
            choice.folder = folder;
            choice.source = "demo tables";
            return choice;
        }
        if (looked.find(folder) == std::string::npos) looked += (looked.empty() ? "" : ", ") + folder;
    }
    choice.failure = "no tables folder: --tables not given; " + setting.failure + "; no demo tables in " + looked;
    return choice;
}

std::string pluginToOpen() {
    const std::string program = executableFolder();
    const std::string installed = normal(program + settings::libraryFolderFromProgram());
    for (const std::string& path : {program + "libcasemix.so", installed + "libcasemix.so.1", installed + "libcasemix.so"})
        if (isFile(path)) return path;
    return defaultPluginPath();
}

bool openPlugin(PluginLibrary& plugin, const std::string& pluginPath) {
    if (!plugin.open(pluginPath.empty() ? pluginToOpen() : pluginPath)) {
        std::fprintf(stderr, "casemix: %s\n", plugin.failureReason().c_str());
        return false;
    }
    for (const std::string& warning : settings::settingsWarnings(settingsFilesOf(plugin.path())))
        std::fprintf(stderr, "casemix: warning: %s\n", warning.c_str());
    return true;
}

namespace {

// The folder to prepare: the one given, else the configured one; false
// after printing why there is none.
bool folderToPrepare(const PluginLibrary& plugin, const std::string& folder, std::string& chosen) {
    chosen = folder;
    if (!chosen.empty()) return true;
    const TablesChoice choice = chooseTablesFolder("", plugin.path());
    if (choice.folder.empty()) {
        std::fprintf(stderr, "casemix: %s\n", choice.failure.c_str());
        return false;
    }
    chosen = choice.folder;
    return true;
}

void reportPreparationFailure(const std::string& folder, const char* reason) {
    std::fprintf(stderr, "casemix: preparation failed with the tables in %s: %s\n", folder.c_str(),
                 reason != nullptr && *reason != '\0' ? reason : "no reason given");
}

}  // namespace

bool preparePlugin(const PluginLibrary& plugin, const std::string& folder) {
    std::string chosen;
    if (!folderToPrepare(plugin, folder, chosen)) return false;
    if (plugin.prepare(chosen)) return true;
    reportPreparationFailure(chosen, plugin.lastPrepareError());
    return false;
}

std::unique_ptr<Grouper> openGrouper(const PluginLibrary& plugin, const std::string& folder) {
    std::string chosen;
    if (!folderToPrepare(plugin, folder, chosen)) return nullptr;
    OpenStatus status;
    std::unique_ptr<Grouper> grouper = Grouper::open(plugin.api(), chosen, status);
    if (grouper == nullptr || !status.ok()) {
        reportPreparationFailure(chosen, status.reason.c_str());
        return nullptr;
    }
    return grouper;
}

}  // namespace casemix::cli
