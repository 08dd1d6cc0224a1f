#include "settings/SettingLookup.h"

#include <cstdlib>

#include "settings/InstalledLayout.h"
#include "settings/SettingsFile.h"

namespace casemix::settings {

Setting lookUpSetting(const char* environmentVariable, const std::string& key, const std::vector<std::string>& files) {
    Setting setting;
    std::string looked;
    const auto note = [&looked](const std::string& place) { looked += (looked.empty() ? "" : "; ") + place; };
    if (environmentVariable != nullptr) {
        const char* fromEnvironment = std::getenv(environmentVariable);
        if (fromEnvironment != nullptr && *fromEnvironment != '\0') {
            setting.value = fromEnvironment;
            setting.source = environmentVariable;
            return setting;
        }
        note(std::string(environmentVariable) + " is not set");
    }
    for (const std::string& path : files) {
        const SettingsFile file = readSettingsFile(path);
        if (std::string warning = readableByOthersWarning(file); !warning.empty())
            setting.warnings.push_back(std::move(warning));
        if (file.state == SettingsFile::State::Refused) {
            setting.failure = file.reason;
            setting.refused = true;
            return setting;
        }
        if (file.state == SettingsFile::State::Absent) {
            note(file.reason);
            continue;
        }
        if (std::optional<std::string> value = file.value(key)) {
            setting.value = std::move(value);
            setting.source = path;
            return setting;
        }
        note(path + " has no " + key);
    }
    setting.failure = looked.empty() ? "no place to look in" : looked;
    return setting;
}

std::vector<std::string> settingsFiles(const std::string& libraryFolder) {
    std::string beside = libraryFolder.empty() ? std::string(".") : libraryFolder;
    if (beside.back() != '/') beside += '/';
    return {beside + "casemix.conf", installedSettingsFile()};
}

std::vector<std::string> settingsWarnings(const std::vector<std::string>& files) {
    std::vector<std::string> warnings;
    for (const std::string& path : files)
        if (std::string warning = readableByOthersWarning(readSettingsFile(path)); !warning.empty())
            warnings.push_back(std::move(warning));
    return warnings;
}

}  // namespace casemix::settings
