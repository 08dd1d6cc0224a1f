#pragma once
// casemix info and casemix schema: what the plug-in says about itself.

#include <string>

namespace casemix::cli {

struct DescribeOptions {
    std::string pluginPath;
    std::string tables;   // "" for the demo tables
    bool pretty = false;  // schema only
};

int runInfo(const DescribeOptions& options);
int runSchema(const DescribeOptions& options);

}  // namespace casemix::cli
