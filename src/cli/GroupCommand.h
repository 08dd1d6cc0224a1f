#pragma once
// casemix group: groups a stream of requests on several threads, JSON lines
// or a CSV extract in, JSON lines or CSV rows out, in input order.

#include <string>

namespace casemix::cli {

struct GroupOptions {
    std::string pluginPath;
    std::string tables;       // "" for the demo tables
    std::string input = "-";  // a file, or "-" for standard input
    unsigned jobs = 0;        // 0: one per core
    std::string inputFormat = "jsonl";
    std::string outputFormat = "jsonl";
    std::string mode;         // the requests' "Group" for CSV input; the columns for CSV output
    std::string spellKey;     // CSV input: rows of one spell share this column's value
    std::string spellId;      // CSV input: the column of the spell's "Id" (default: the spell key)
    std::string episodeId = "Id";  // CSV input: the column of each episode's "Id"
    bool quiet = false;       // no progress line and no summary on stderr
    std::string summaryFile;  // the summary as JSON
    std::string reportFile;   // the report page of the run
};

int runGroup(const GroupOptions& options);

}  // namespace casemix::cli
