#include "settings/PassPhraseSetting.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include "settings/SettingsFile.h"

namespace casemix {

namespace {

constexpr const char* kEnvironmentVariable = "CASEMIX_TABLE_PASSPHRASE";
constexpr const char* kSettingKey = "tablePassPhrase";
constexpr const char* kSettingsFileName = "casemix.conf";

std::string ownFilePath() {
    Dl_info info{};
    link_map* map = nullptr;
    if (dladdr1(reinterpret_cast<void*>(&settingsFileBesideLibrary), &info, reinterpret_cast<void**>(&map),
                RTLD_DL_LINKMAP) != 0 &&
        map && map->l_name && map->l_name[0] != '\0')
        return map->l_name;
    // The main program has no name of its own in the link map.
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, size_t(length)) : std::string();
}

}  // namespace

std::string settingsFileBesideLibrary() {
    const std::string own = ownFilePath();
    const size_t slash = own.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : own.substr(0, slash);
    return folder + "/" + kSettingsFileName;
}

std::optional<std::string> readPassPhraseFile(const std::string& settingsFile) {
    const settings::SettingsFile file = settings::readSettingsFile(settingsFile);
    return file.state == settings::SettingsFile::State::Read ? file.value(kSettingKey) : std::nullopt;
}

settings::Setting tablePassPhraseSetting() {
    const std::string beside = settingsFileBesideLibrary();
    return settings::lookUpSetting(kEnvironmentVariable, kSettingKey,
                                   settings::settingsFiles(beside.substr(0, beside.rfind('/') + 1)));
}

std::optional<std::string> readTablePassPhrase() { return tablePassPhraseSetting().value; }

}  // namespace casemix
