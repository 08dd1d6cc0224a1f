#pragma once
// The report of a grouping run, and the recorder that builds its profile
// while casemix group runs.

#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/RequestSource.h"
#include "cli/RunProfile.h"

namespace casemix::cli {

// What the report says about where its figures come from.
struct RunFacts {
    std::string input;         // the input's name
    std::string tablesFolder;  // empty when not known
    std::string fingerprint;   // empty when not known
};

// The page: records, spells and success per mode, the HRG mix and its
// chapters, grouping method flags, stays against trim points, excess bed
// days, and error entries by field and message.
std::string runReportHtml(const RunProfile& profile, const RunFacts& facts);

// "2024-05-01 14:03:12 +0100" for a time, local to the machine.
std::string localTimeText(std::time_t time);
// The file's last modification as localTimeText; empty for standard input
// or a file that cannot be examined.
std::string modificationTimeText(const std::string& path);

// The fingerprint of the tables in folder, from the deciphered files; empty
// (after a warning) when they cannot be read.
std::string fingerprintOrWarn(const std::string& folder);

// Writes text to the file; false after saying why on stderr.
bool writeReportFile(const std::string& path, std::string_view text);

// Collects a profile from the requests and responses of a run, one partial
// profile per job, so jobs never share one.
class RunRecorder {
public:
    // fixedMode: the mode of every request (a CSV extract's); empty to read
    // each request's "Group".
    RunRecorder(unsigned jobs, std::string fixedMode) : partials_(jobs), fixedMode_(std::move(fixedMode)) {}
    void record(unsigned job, const GroupingWork& work, std::string_view response);
    RunProfile profile() const;

private:
    std::vector<RunProfile> partials_;
    std::string fixedMode_;
};

// The page of a recorded run of casemix group, written to path; false after
// saying why on stderr.
bool writeRunReport(const std::string& path, const RunRecorder& recorder, const std::string& input,
                    const std::string& tablesFolder);

}  // namespace casemix::cli
