#include "cli/TablesDiffCommand.h"

#include <cstdio>

#include "cli/ExitCode.h"
#include "settings/PassPhraseSetting.h"

namespace casemix::cli {

namespace {

bool anyEntries(const TableSetText& set) {
    for (size_t table = 0; table < kTableCount; ++table)
        if (!tableEntries(table, set.texts[table]).empty()) return true;
    return false;
}

bool readOrComplain(const std::string& folder, const std::string& passPhrase, TableSetText& set) {
    std::string reason;
    if (!readTableSet(folder, passPhrase, set, reason)) {
        std::fprintf(stderr, "casemix: %s\n", reason.c_str());
        return false;
    }
    if (anyEntries(set)) return true;
    std::fprintf(stderr, "casemix: no table in %s has a row: is the pass phrase right?\n", folder.c_str());
    return false;
}

}  // namespace

std::optional<TableSetDifference> diffTableFolders(const std::string& oldFolder, const std::string& newFolder) {
    const std::optional<std::string> passPhrase = readTablePassPhrase();
    if (!passPhrase) {
        std::fprintf(stderr, "casemix: no table pass phrase configured (set CASEMIX_TABLE_PASSPHRASE or casemix.conf)\n");
        return std::nullopt;
    }
    TableSetText before, after;
    if (!readOrComplain(oldFolder, *passPhrase, before) || !readOrComplain(newFolder, *passPhrase, after))
        return std::nullopt;
    return diffTableSets(before, after);
}

int runTablesDiff(const TablesDiffOptions& options) {
    const std::optional<TableSetDifference> difference = diffTableFolders(options.oldFolder, options.newFolder);
    if (!difference) return kFailure;
    const std::string text = options.format == "json"  ? differenceJson(*difference)
                             : options.format == "csv" ? differenceCsv(*difference)
                                                       : differenceText(*difference);
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "casemix: cannot write the differences\n");
        return kFailure;
    }
    return kSuccess;
}

}  // namespace casemix::cli
