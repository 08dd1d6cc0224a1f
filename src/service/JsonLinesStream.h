#pragma once
// One JSON lines body grouped as it arrives: the connection's thread cuts
// the body into lines and the lines into batches, the grouping pool groups
// the batches, and the connection's thread writes each batch's responses
// as soon as it and every batch before it are done, one response a line,
// in input order. At most a fixed number of batches is in flight, so a
// stream's memory does not grow with the body's length: when the client
// does not read the responses, writing blocks and reading stops.
//
// Lines are answered as `casemix group` answers them: cut at each "\n", a
// last line without one counting too, a byte order mark before the first
// skipped, and every line answered, so the responses stay aligned with the
// lines: a line longer than the limit (its bytes dropped as they come), one
// that is not UTF-8, and a response over the response limit or not UTF-8
// are answered {} without grouping, as the library answers a blank or
// malformed line.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "service/GroupingPool.h"
#include "service/ServiceMetrics.h"
#include "service/TableSets.h"

namespace casemix::service {

// casemix group's default limit of one response (--max-response).
constexpr uint64_t kLongestResponse = 64u << 20;

struct StreamLimits {
    size_t longestLine = 1 << 20;  // a longer line is answered {}
    size_t linesPerBatch = 32;
    size_t bytesPerBatch = 256 << 10;
    size_t batchesInFlight = 4;
};

class JsonLinesStream {
public:
    // write sends responses on; false when the client is gone. batchDone
    // is told each batch's records as they are written.
    using Writer = std::function<bool(std::string_view)>;
    using BatchDone = std::function<void(const RecordTally&)>;

    JsonLinesStream(GroupingPool& pool, std::shared_ptr<const OpenTables> tables, StreamLimits limits, Writer write,
                    BatchDone batchDone);
    JsonLinesStream(const JsonLinesStream&) = delete;
    JsonLinesStream& operator=(const JsonLinesStream&) = delete;
    // Waits for the stream's batches still being grouped.
    ~JsonLinesStream();

    // The next piece of the body. False when the stream must stop: the
    // client is gone (failure() says so).
    bool feed(const char* data, size_t length);
    // The body has ended: groups the last line and writes every response.
    bool finish();

    int64_t lines() const { return lines_; }
    // Why the stream stopped: "" while it has not; else a stable code
    // ("write_failed") and a detail.
    const std::string& failure() const { return failure_; }
    const std::string& failureDetail() const { return failureDetail_; }

private:
    struct Batch;
    void completeLine();
    bool dispatch();
    bool writeDone(bool wait);
    bool drain();
    void group(Batch& batch) const;
    void fail(std::string code, std::string detail);

    GroupingPool& pool_;
    std::shared_ptr<const OpenTables> tables_;
    StreamLimits limits_;
    Writer write_;
    BatchDone batchDone_;

    std::unique_ptr<Batch> filling_;
    size_t lineStart_ = 0;  // where the line being read starts in filling_'s text
    bool overLong_ = false;  // the line being read is over the limit: its bytes are dropped
    int64_t lines_ = 0;
    std::deque<std::shared_ptr<Batch>> inFlight_;  // in input order
    std::mutex mutex_;
    std::condition_variable grouped_;
    std::string failure_, failureDetail_;
};

}  // namespace casemix::service
