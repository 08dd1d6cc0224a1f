#include "cli/TablesCommand.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

#include <rapidjson/document.h>

#include "cli/ExitCode.h"
#include "cli/PeakMemory.h"
#include "cli/PreparedPlugin.h"
#include "settings/PassPhraseSetting.h"
#include "tablefiles/SyntheticTables.h"
#include "tablefiles/TableCipher.h"
#include "tablefiles/TableSeal.h"
#include "tableformat/TableFileNames.h"
#include "tableformat/TableManifest.h"

namespace casemix::cli {

namespace {

// The plain name of an enciphered table file: "Lists.csv.enc" -> "Lists.csv".
std::string plainName(const std::string& cipherName) { return cipherName.substr(0, cipherName.size() - 4); }

std::optional<std::string> passPhraseOrComplain() {
    std::optional<std::string> passPhrase = readTablePassPhrase();
    if (!passPhrase)
        std::fprintf(stderr, "casemix: no table pass phrase configured (set CASEMIX_TABLE_PASSPHRASE or casemix.conf)\n");
    return passPhrase;
}

bool makeFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!error) return true;
    std::fprintf(stderr, "casemix: cannot create %s: %s\n", folder.c_str(), error.message().c_str());
    return false;
}

using FileConversion = std::string (*)(const std::string&, const std::string&, std::string_view);

// The rows each table of an unsealed folder loads, as the library loads them.
std::string countTableRows(const std::string& folder, const std::string& passPhrase, const std::string& pluginPath,
                           TableManifest& manifest) {
    PluginLibrary plugin;
    if (!openPlugin(plugin, pluginPath)) return "the library could not be loaded";
    OpenStatus status;
    const std::unique_ptr<Grouper> grouper = Grouper::open(plugin.api(), folder, status, true, passPhrase.c_str());
    rapidjson::Document info;
    if (grouper) info.Parse(grouper->info().c_str());
    if (!grouper || info.HasParseError() || !info.IsObject() || !info.HasMember("Tables"))
        return status.reason.empty() ? "the library gave no account of the tables" : status.reason;
    const auto& files = info["Tables"]["Files"];
    for (const auto& table : files.GetArray()) {
        if (!table["Succeeded"].GetBool()) return status.reason.empty() ? table["EndedBy"].GetString() : status.reason;
        for (ManifestEntry& entry : manifest.files)
            if (entry.file == table["File"].GetString()) entry.rows = table["RowsLoaded"].GetInt64();
    }
    return {};
}

// Writes manifest.json for the seven enciphered files of folder (ending in
// a separator), which must load in full: a set that does not load is never sealed.
bool sealFolder(const std::string& folder, const std::string& passPhrase, const std::string& pluginPath) {
    TableManifest manifest;
    std::string failure = measureTableSet(folder, passPhrase, manifest);
    if (failure.empty()) failure = countTableRows(folder, passPhrase, pluginPath, manifest);
    if (!failure.empty()) {
        std::fprintf(stderr, "casemix: cannot seal %s: %s\n", folder.c_str(), failure.c_str());
        return false;
    }
    manifest.created = manifestTimeNow();
    const std::string path = folder + kManifestFileName;
    const std::string text = writeManifest(manifest);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    if (file) return true;
    std::fprintf(stderr, "casemix: cannot write %s\n", path.c_str());
    return false;
}

// Converts each of the seven files; every file is tried, so one run names
// all that fail. An enciphered set is sealed.
int convertTables(const std::string& fromFolder, const std::string& toFolder, bool enciphering,
                  const std::string& pluginPath = "") {
    const std::optional<std::string> passPhrase = passPhraseOrComplain();
    if (!passPhrase) return kFailure;
    if (!makeFolder(toFolder)) return kFailure;
    const std::string from = tablesFolder(fromFolder);
    const std::string to = tablesFolder(toFolder);
    // A manifest left from an earlier set would refuse the new files.
    std::error_code ignored;
    if (enciphering) std::filesystem::remove(to + kManifestFileName, ignored);
    const FileConversion convert = enciphering ? encipherTableFile : decipherTableFile;
    int status = kSuccess;
    for (const char* cipherName : kTableFileNames) {
        const std::string source = from + (enciphering ? plainName(cipherName) : cipherName);
        const std::string target = to + (enciphering ? cipherName : plainName(cipherName));
        const std::string failure = convert(source, target, *passPhrase);
        if (failure.empty()) continue;
        std::fprintf(stderr, "casemix: cannot %s %s: %s\n", enciphering ? "encipher" : "decipher", source.c_str(),
                     failure.c_str());
        status = kFailure;
    }
    if (status == kSuccess && enciphering && !sealFolder(to, *passPhrase, pluginPath)) status = kFailure;
    return status;
}

// The requests wanted, one a line; with every mode, one of each mode in turn,
// as a mixed extract comes.
int writeSynthRequests(const SynthRequests& wanted, int32_t scale, uint32_t seed) {
    static const char* const kModes[] = {"APC", "ACC", "PCC", "NCC", "NAC", "EM", "NRD"};
    std::vector<std::string> modes;
    if (wanted.mode == "all")
        modes.assign(std::begin(kModes), std::end(kModes));
    else
        modes.push_back(wanted.mode);
    std::vector<std::unique_ptr<SyntheticRequestStream>> streams;
    for (const std::string& mode : modes) {
        SyntheticRequestOptions options;
        options.mode = mode;
        options.seed = seed;
        options.records = wanted.episodes;
        options.tables.scale = scale;
        streams.push_back(std::make_unique<SyntheticRequestStream>(options));
        if (streams.back()->knowsMode()) continue;
        std::fprintf(stderr, "casemix: no synthetic requests of mode %s\n", mode.c_str());
        return kUsage;
    }
    std::ofstream file(wanted.file, std::ios::binary | std::ios::trunc);
    for (size_t n = 0; n < wanted.count && file; ++n)
        for (const auto& stream : streams) file << stream->next() << '\n';
    file.close();
    if (file) return kSuccess;
    std::fprintf(stderr, "casemix: cannot write %s\n", wanted.file.c_str());
    return kFailure;
}

}  // namespace

int runTablesEncipher(const std::string& sourceFolder, const std::string& outputFolder, const std::string& pluginPath) {
    return convertTables(sourceFolder, outputFolder, true, pluginPath);
}

int runTablesDecipher(const std::string& inputFolder, const std::string& outputFolder) {
    return convertTables(inputFolder, outputFolder, false);
}

int runTablesSeal(const std::string& folder, const std::string& pluginPath) {
    const std::optional<std::string> passPhrase = passPhraseOrComplain();
    if (!passPhrase) return kFailure;
    const std::string path = tablesFolder(folder);
    if (std::filesystem::exists(std::filesystem::symlink_status(path + kManifestFileName))) {
        std::fprintf(stderr, "casemix: %s%s already seals this set; remove it to seal the set again\n", path.c_str(),
                     kManifestFileName);
        return kFailure;
    }
    return sealFolder(path, *passPhrase, pluginPath) ? kSuccess : kFailure;
}

int runTablesCheck(const std::string& folder, const std::string& pluginPath) {
    const std::string path = tablesFolder(folder);
    PluginLibrary plugin;
    if (!openPlugin(plugin, pluginPath)) return kFailure;
    const auto started = std::chrono::steady_clock::now();
    OpenStatus status;
    const std::unique_ptr<Grouper> grouper = Grouper::open(plugin.api(), path, status, true);
    if (grouper) grouper->leaveOpenAtExit();
    const double milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    rapidjson::Document info;
    if (grouper) info.Parse(grouper->info().c_str());
    if (!grouper || info.HasParseError() || !info.IsObject()) {
        std::printf("tables in %s:\nresult: failed: %s\n", path.c_str(),
                    status.reason.empty() ? "the library gave no account of the tables" : status.reason.c_str());
        return kFailure;
    }

    std::printf("tables in %s:\n", path.c_str());
    // Wrongly deciphered bytes end each table at once, though now and then
    // they happen to form one row of the right width first.
    constexpr int32_t kGarbageRows = 1;
    bool anyRows = false;
    bool anyAttempted = false;
    for (const auto& table : info["Tables"]["Files"].GetArray()) {
        const char* file = table["File"].GetString();
        if (!table["Attempted"].GetBool()) {
            std::printf("  %-30s not read: an earlier table failed\n", file);
            continue;
        }
        anyAttempted = true;
        const int32_t rows = table["RowsLoaded"].GetInt();
        anyRows = anyRows || rows > kGarbageRows;
        if (!table["Opened"].GetBool()) {
            std::printf("  %-30s not loaded: %s\n", file, table["EndedBy"].GetString());
            continue;
        }
        std::printf("  %-30s %7d rows loaded, %s at row %d%s\n", file, rows, table["EndedBy"].GetString(),
                    table["EndRow"].GetInt(), table["Succeeded"].GetBool() ? "" : " (failed)");
    }
    if (anyAttempted && !anyRows) std::printf("all tables empty: is the pass phrase right?\n");
    const std::string fingerprint = info["Tables"]["Fingerprint"].GetString();
    if (!fingerprint.empty()) std::printf("fingerprint: %s\n", fingerprint.c_str());
    const auto verified = info["Tables"].FindMember("Verified");
    if (!fingerprint.empty() && !(verified == info["Tables"].MemberEnd()))
        std::printf("manifest: %s\n", verified->value.GetBool() ? "verified, every file matches"
                                                                : "none (tables seal DIR writes one)");

    std::printf("modes:\n");
    const auto& modes = info["Modes"];
    if (modes.Empty()) std::printf("  none prepared: the tables did not load\n");
    for (const auto& mode : modes.GetArray()) {
        const bool ready = std::string_view(mode["Status"].GetString()) == "ready";
        const std::string reason = mode["Reason"].GetString();
        std::printf("  %-4s %s%s%s\n", mode["Code"].GetString(), ready ? "prepared" : "FAILED to prepare",
                    reason.empty() ? "" : ": ", reason.c_str());
    }

    std::printf("prepared in %.0f ms, peak memory %.1f MiB\n", milliseconds, peakMemoryMiB());
    if (status.ok()) {
        std::printf("result: ready\n");
        return kSuccess;
    }
    std::printf("result: failed: %s\n", status.reason.c_str());
    return kFailure;
}

int runTablesSynth(int32_t scale, uint32_t seed, bool plain, const std::string& outputFolder,
                   const SynthRequests& requests) {
    std::optional<std::string> passPhrase;
    if (!plain) {
        passPhrase = passPhraseOrComplain();
        if (!passPhrase) return kFailure;
    }
    if (!makeFolder(outputFolder)) return kFailure;
    const std::string to = tablesFolder(outputFolder);
    const TableTexts tables = synthesizeTables(SyntheticTableOptions{static_cast<double>(scale), seed});
    int status = kSuccess;
    for (const auto& [cipherName, text] : tables.files) {
        const std::string target = to + (plain ? plainName(cipherName) : cipherName);
        std::string cipherText;
        const bool converted = plain || encipherTableText(text, *passPhrase, cipherText);
        std::ofstream file(target, std::ios::binary | std::ios::trunc);
        const std::string& content = plain ? text : cipherText;
        file.write(content.data(), static_cast<std::streamsize>(content.size()));
        file.close();
        if (converted && file) continue;
        std::fprintf(stderr, "casemix: cannot write %s\n", target.c_str());
        status = kFailure;
    }
    if (status != kSuccess || requests.file.empty()) return status;
    return writeSynthRequests(requests, scale, seed);
}

}  // namespace casemix::cli
