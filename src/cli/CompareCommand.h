#pragma once
// casemix compare: the same input grouped with two table sets, and what
// changed between them.

#include <string>
#include <vector>

namespace casemix::cli {

struct CompareOptions {
    std::string pluginPath;
    std::vector<std::string> tables;  // the old folder, then the new
    std::string input = "-";
    unsigned jobs = 0;  // 0: one per core
    std::string inputFormat = "jsonl";
    std::string mode;
    std::string spellKey;
    std::string spellId;
    std::string episodeId = "Id";
    bool quiet = false;
    std::string changesFile;  // the changed records as JSON lines
    std::string summaryFile;  // the summary as JSON
    std::string reportFile;   // the comparison's report page
};

int runCompare(const CompareOptions& options);

}  // namespace casemix::cli
