#pragma once
// Groups a stream of requests on several threads and writes the results in
// input order. The input travels in chunks of many requests: each grouping
// thread claims the next chunk itself (JSON lines as a large piece of whole
// lines, see ChunkReader; a CSV extract as the requests assembled from its
// rows), has the library write each response straight into the chunk's
// output, and whichever thread completes the chunk whose turn it is writes
// it, and any after it that are complete. Memory is bounded in bytes
// whatever the input's length: each thread holds the input of the chunk it
// groups, a fixed number of chunks per job hold their output until it is
// written (a thread claims a chunk only when one of them is free), and a
// piece that grew for one long line or response gives that memory back
// once done with. A request answered "{}" for a fault (its own, or one met while
// grouping it) is reported with its line, in input order, and counted in
// the summary.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "cli/GrouperApi.h"
#include "cli/GroupingSummary.h"
#include "cli/RequestSource.h"
#include "cli/ResponseFormatter.h"
#include "cli/TextEncoding.h"

namespace casemix::cli {

struct BatchSettings {
    unsigned jobs = 1;
    // Input bytes a chunk takes (a longer line makes a longer chunk); less
    // for a file too small to give every job several chunks of this size.
    size_t chunkBytes = 32 << 10;
    size_t requestsPerChunk = 64;    // a CSV extract's chunk closes early at this many requests
    // Chunks in flight per job, grouped or waiting for their turn to be
    // written: one slow chunk lets the others run this far ahead.
    size_t chunksPerJob = 2;
    // Each chunk is written and flushed once grouped, and a chunk of a pipe
    // closes as soon as no further request is waiting in the input, so a
    // program on the other end of a pipe gets each answer before it sends
    // its next request.
    bool answerAsItComes = false;
    uint64_t maxResponse = 64u << 20;  // a longer response is answered "{}" as a fault
    // When set, sees every request with its response, on the thread of the
    // job (0 to jobs - 1) that grouped it. A JSON line's work holds its
    // request (empty for a line answered "{}" before grouping), its line and
    // one record; with it set, a file's lines are handed out in turn, as
    // they must be numbered.
    std::function<void(unsigned job, const GroupingWork& work, std::string_view response)> observe;
};

// JSON lines, one request a line, read from a file descriptor. Every line
// gets an answer, so the output stays aligned with the input: a line that
// cannot be a request (blank, longer than the limit, not valid UTF-8) is
// answered "{}" without grouping and reported; a byte order mark before the
// first line is skipped.
struct JsonLinesInput {
    int fd = -1;
    std::string_view alreadyRead;  // bytes taken from fd before, which come first
    bool alreadyEnded = false;     // fd gave the end of the input after them
    uint64_t size = 0;             // the input's length when known (a regular file), else 0
    InputEncoding encoding = InputEncoding::utf8;
    uint64_t maxLine = 16u << 20;
};

// How far the run has got, for a progress line.
struct BatchProgress {
    std::atomic<int64_t> records{0};      // input records written
    std::atomic<uint64_t> inputBytes{0};  // bytes of the input those records take
};

// How a run ended. failure: the run could not go on to the end (writing
// failed, or memory ran out while reading); inputFailure: reading the
// input failed, after the lines that were written.
struct BatchOutcome {
    std::string failure;
    std::string inputFailure;
    bool ranThrough() const { return failure.empty(); }
};

class BatchGrouper {
public:
    // The grouper must stay open while the batch grouper is used.
    BatchGrouper(const Grouper& grouper, const ResponseFormatter& formatter, BatchSettings settings)
        : grouper_(grouper), formatter_(formatter), settings_(settings) {}

    // Groups every request; output goes to out in input order, fault reports
    // to diagnostics, the figures into summary and progress.
    BatchOutcome run(const JsonLinesInput& input, FILE* out, FILE* diagnostics, GroupingSummary& summary,
                     BatchProgress& progress) const;
    BatchOutcome run(RequestSource& source, FILE* out, FILE* diagnostics, GroupingSummary& summary,
                     BatchProgress& progress) const;

private:
    const Grouper& grouper_;
    const ResponseFormatter& formatter_;
    BatchSettings settings_;
};

}  // namespace casemix::cli
