#pragma once
// Groups a stream of requests on several threads and writes the results in
// input order. Requests travel in batches; a fixed number of batches is in
// flight at any time (being read, queued, grouped or waiting for their
// turn to be written), and a written batch is filled again, so memory stays
// the same whatever the input size. A request answered "{}" for a fault
// (its own, or one met while grouping it) is reported with its line, in
// input order, and counted in the summary.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string_view>
#include <string>

#include "cli/GroupingSummary.h"
#include "cli/PluginLibrary.h"
#include "cli/RequestSource.h"
#include "cli/ResponseFormatter.h"

namespace casemix::cli {

struct BatchSettings {
    unsigned jobs = 1;
    size_t requestsPerBatch = 16;
    size_t bytesPerBatch = 256 << 10;  // a batch closes early when its requests reach this size
    size_t batchesPerJob = 2;        // batches in flight per job
    // Each response is written and flushed once its request is grouped:
    // a batch closes as soon as no further request is waiting in the input,
    // so a program on the other end of a pipe gets each answer before it
    // sends its next request.
    bool answerAsItComes = false;
    uint64_t maxResponse = 64u << 20;  // a longer response is answered "{}" as a fault
    // When set, sees every request with its response, on the thread of the
    // job (0 to jobs - 1) that grouped it.
    std::function<void(unsigned job, const GroupingWork& work, std::string_view response)> observe;
};

// How far the run has got, for a progress line.
struct BatchProgress {
    std::atomic<int64_t> records{0};    // input records written
    std::atomic<uint64_t> inputBytes{0};  // bytes of the input those records take
};

class BatchGrouper {
public:
    BatchGrouper(const PluginLibrary& plugin, const ResponseFormatter& formatter, BatchSettings settings)
        : plugin_(plugin), formatter_(formatter), settings_(settings) {}

    // Groups every request of the source; output goes to out in input order,
    // fault reports to diagnostics. False with *failure when the run could
    // not go on to the end: writing failed, or memory ran out while reading.
    bool run(RequestSource& source, FILE* out, FILE* diagnostics, GroupingSummary& summary, BatchProgress& progress,
             std::string& failure) const;

private:
    const PluginLibrary& plugin_;
    const ResponseFormatter& formatter_;
    BatchSettings settings_;
};

}  // namespace casemix::cli
