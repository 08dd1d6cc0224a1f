#pragma once
// casemix compare: the same input grouped with two table sets, and what
// changed between them.

#include <string>
#include <vector>

#include "cli/GroupCommand.h"

namespace casemix::cli {

struct CompareOptions {
    std::vector<std::string> tables;  // the old folder, then the new
    GroupOptions grouping;            // the plug-in, the input and how to read it, jobs, --quiet
    std::string changesFile;          // the changed records as JSON lines
    std::string summaryFile;          // the summary as JSON
    std::string reportFile;           // the comparison's report page
};

int runCompare(const CompareOptions& options);

}  // namespace casemix::cli
