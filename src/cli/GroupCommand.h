#pragma once
// casemix group: groups a stream of requests on several threads, JSON lines
// or a CSV extract in, JSON lines or CSV rows out, in input order.

#include <cstdint>
#include <memory>
#include <string>

#include "cli/InputFile.h"
#include "cli/LineReader.h"
#include "cli/ModeOutputs.h"
#include "cli/PluginLibrary.h"
#include "cli/RequestSource.h"

namespace casemix::cli {

struct GroupOptions {
    std::string pluginPath;
    std::string tables;       // "" for the demo tables
    std::string input = "-";  // a file, or "-" for standard input
    unsigned jobs = 0;        // 0: one per core the process may run on
    std::string inputFormat = "jsonl";
    std::string outputFormat = "jsonl";
    std::string mode;         // the requests' "Group" for CSV input; the columns for CSV output; any case
    std::string spellKey;     // CSV input: rows of one spell share this column's value
    std::string spellId;      // CSV input: the column of the spell's "Id" (default: the spell key)
    std::string episodeId = "Id";  // CSV input: the column of each episode's "Id"
    std::string delimiter = ",";   // CSV input: one character, or "tab"
    bool strict = false;      // CSV input: a header column that is no item of the mode is an error
    std::string encoding = "utf8";  // utf8 or latin1
    uint64_t maxLine = 16u << 20;      // bytes of one input line
    uint64_t maxResponse = 64u << 20;  // bytes of one response
    bool lineBuffered = false;    // answer each request as it comes...
    bool noLineBuffered = false;  // ...or not; by default only when the input is a pipe or terminal
    bool quiet = false;       // no progress line and no summary on stderr
    std::string summaryFile;  // the summary as JSON
    std::string reportFile;   // the report page of the run
};

int runGroup(const GroupOptions& options);

// Shared with casemix compare. Whether the input can be read as it is (a
// gzip file cannot); false after saying why on stderr, with the command
// named in the hint.
bool inputReadable(const GroupOptions& options, const InputFile& input, LineReader& reader, const char* command);
// The requests of the options' input: JSON lines, or a CSV extract of the
// mode, which is resolved against the prepared plug-in's schema (mode
// receives it, "" when none is given). Null after saying why on stderr.
std::unique_ptr<RequestSource> openRequestSource(const GroupOptions& options, const PluginLibrary& plugin,
                                                 LineReader& reader, SchemaModes& modes, std::string& mode);

// The grouping threads when --jobs is not given: the processors this
// process may run on (its affinity mask), at least one.
unsigned defaultJobs();

}  // namespace casemix::cli
