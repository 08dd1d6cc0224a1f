#include "cli/ReportCommand.h"

#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "cli/ExitCode.h"
#include "cli/InputFile.h"
#include "cli/JsonLinesSource.h"
#include "cli/LineReader.h"
#include "cli/ResponseFields.h"
#include "cli/RunReport.h"

namespace casemix::cli {

namespace {

std::string defaultOutput(const std::string& responses) {
    if (responses == "-") return "report.html";
    const std::string suffix = ".jsonl";
    const bool jsonl = responses.size() > suffix.size() && responses.compare(responses.size() - suffix.size(), suffix.size(), suffix) == 0;
    return (jsonl ? responses.substr(0, responses.size() - suffix.size()) : responses) + ".html";
}

}  // namespace

int runReport(const ReportOptions& options) {
    InputFile responses, requests;
    if (!responses.open(options.responses) || (!options.requests.empty() && !requests.open(options.requests))) {
        std::fprintf(stderr, "casemix: %s\n", (responses.reason().empty() ? requests.reason() : responses.reason()).c_str());
        return kUsage;
    }
    // Lines of any length: a response is as long as the plug-in made it.
    constexpr size_t kAnyLength = size_t{1} << 40;
    LineReader responseReader(responses.fd(), kAnyLength);
    JsonLinesSource responseLines(responseReader, InputEncoding::utf8);
    std::optional<LineReader> requestReader;
    std::optional<JsonLinesSource> requestLines;
    if (!options.requests.empty()) {
        requestReader.emplace(requests.fd(), kAnyLength);
        requestLines.emplace(*requestReader, InputEncoding::utf8);
    }

    RunProfile profile;
    GroupingWork response, request;
    int64_t unmatched = 0;
    while (responseLines.next(response)) {
        std::string mode = options.mode;
        if (requestLines) {
            if (requestLines->next(request))
                mode = requestKeys(request.request).mode;
            else
                ++unmatched;
        }
        profile.add(mode, response.request, 1);
    }
    if (unmatched > 0)
        std::fprintf(stderr, "casemix: %lld responses more than requests; their mode is not known\n",
                     static_cast<long long>(unmatched));

    RunFacts facts{options.responses, options.tables, options.tables.empty() ? "" : fingerprintOrWarn(options.tables)};
    const std::string output = options.output.empty() ? defaultOutput(options.responses) : options.output;
    if (!writeReportFile(output, runReportHtml(profile, facts))) return kFailure;
    std::fprintf(stderr, "casemix: report written to %s\n", output.c_str());
    return kSuccess;
}

}  // namespace casemix::cli
