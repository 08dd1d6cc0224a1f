#pragma once
// casemix group: one JSON request a line in, one response a line out.

#include <string>

namespace casemix::cli {

struct GroupOptions {
    std::string pluginPath;
    std::string tables;       // "" for the demo tables
    std::string input = "-";  // a file, or "-" for standard input
};

int runGroup(const GroupOptions& options);

}  // namespace casemix::cli
