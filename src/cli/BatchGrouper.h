#pragma once
// Groups a stream of requests on several threads and writes the results in
// input order. Requests travel in batches; a fixed number of batches is in
// flight at any time (being read, queued, grouped or waiting for their
// turn to be written), and a written batch is filled again, so memory stays
// the same whatever the input size.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string_view>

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
    // When set, sees every request with its response, on the thread of the
    // job (0 to jobs - 1) that grouped it.
    std::function<void(unsigned job, const GroupingWork& work, std::string_view response)> observe;
};

class BatchGrouper {
public:
    BatchGrouper(const PluginLibrary& plugin, const ResponseFormatter& formatter, BatchSettings settings)
        : plugin_(plugin), formatter_(formatter), settings_(settings) {}

    // Groups every request of the source; output goes to out in input order.
    // recordsDone counts the input records written so far, for progress.
    // False when writing failed.
    bool run(RequestSource& source, FILE* out, GroupingSummary& summary, std::atomic<int64_t>& recordsDone) const;

private:
    const PluginLibrary& plugin_;
    const ResponseFormatter& formatter_;
    BatchSettings settings_;
};

}  // namespace casemix::cli
