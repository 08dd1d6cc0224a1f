#pragma once
// The exit statuses of the casemix command.

namespace casemix::cli {

enum ExitCode : int {
    kSuccess = 0,
    kFailure = 1,        // the plug-in or its tables could not be made ready, or a tables command failed
    kUsage = 2,          // the command line was wrong
    kInputRejected = 3,  // grouping ran, but some input rows were rejected
};

}  // namespace casemix::cli
