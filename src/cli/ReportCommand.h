#pragma once
// casemix report: the report page of a grouping run made afterwards, from
// its responses.

#include <string>

namespace casemix::cli {

struct ReportOptions {
    std::string responses = "-";  // JSON lines of responses, or "-"
    std::string output;           // the page; default: the responses' name with .html
    std::string requests;         // the requests, a line each in the responses' order, for their modes
    std::string mode;             // the mode of every response, when there are no requests
    std::string tables;           // the tables folder, for its fingerprint
};

int runReport(const ReportOptions& options);

}  // namespace casemix::cli
