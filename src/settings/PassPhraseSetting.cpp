#include "settings/PassPhraseSetting.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string_view>

namespace casemix {

namespace {

constexpr const char* kEnvironmentVariable = "CASEMIX_TABLE_PASSPHRASE";
constexpr std::string_view kSettingKey = "tablePassPhrase";
constexpr const char* kSettingsFileName = "casemix.conf";

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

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
    std::ifstream file(settingsFile);
    std::string line;
    while (std::getline(file, line)) {
        const std::string_view text = trimmed(line);
        if (text.empty() || text.front() == '#') continue;
        const size_t equals = text.find('=');
        if (equals == std::string_view::npos || trimmed(text.substr(0, equals)) != kSettingKey) continue;
        const std::string_view value = trimmed(text.substr(equals + 1));
        if (value.empty()) return std::nullopt;
        return std::string(value);
    }
    return std::nullopt;
}

std::optional<std::string> readTablePassPhrase() {
    const char* fromEnvironment = std::getenv(kEnvironmentVariable);
    if (fromEnvironment && *fromEnvironment) return std::string(fromEnvironment);
    return readPassPhraseFile(settingsFileBesideLibrary());
}

}  // namespace casemix
