#pragma once
// casemix tables diff: what changed between two table sets.

#include <optional>
#include <string>

#include "cli/TablesDiff.h"

namespace casemix::cli {

struct TablesDiffOptions {
    std::string oldFolder;
    std::string newFolder;
    std::string format = "text";  // text, json or csv
};

int runTablesDiff(const TablesDiffOptions& options);

// Reads and deciphers both folders with the configured pass phrase and
// compares them; none after saying why on stderr (a folder that cannot be
// read, no pass phrase, a set of no rows at all, as a wrong pass phrase gives).
std::optional<TableSetDifference> diffTableFolders(const std::string& oldFolder, const std::string& newFolder);

}  // namespace casemix::cli
