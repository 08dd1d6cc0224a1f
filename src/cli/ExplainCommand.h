#pragma once
// casemix explain: for each request, why it got its HRG: each step of the
// grouping with the table rows that decided it, as text for a person or as
// the library's JSON document.

#include <string>

namespace casemix::cli {

struct ExplainOptions {
    std::string pluginPath;
    std::string tables;       // "" for the demo tables
    std::string input = "-";  // a file, or "-" for standard input
    bool json = false;        // the JSON document, one a line
    std::string inputFormat = "jsonl";
    std::string mode;           // CSV input: the requests' "Group"
    std::string spellKey;       // CSV input: rows of one spell share this column's value
    std::string spellIdColumn;  // CSV input: the column of the spell's "Id" (default: the spell key)
    std::string episodeId = "Id";
    std::string spellId;        // CSV input: explain only the spell whose key has this value
};

int runExplain(const ExplainOptions& options);

}  // namespace casemix::cli
