#pragma once
// One JSON lines body grouped as it arrives: the connection's thread cuts
// the body into lines and the lines into batches, the grouping pool groups
// the batches, and the connection's thread writes each batch's responses
// as soon as it and every batch before it are done, one response a line,
// in input order. At most a fixed number of batches is in flight, so a
// stream's memory does not grow with the body's length: when the client
// does not read the responses, writing blocks and reading stops.
//
// Lines are cut as `casemix group` cuts them: at each "\n", a last line
// without one counting too, every line a request (a blank or malformed one
// is answered with {}).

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

struct StreamLimits {
    size_t longestLine = 1 << 20;  // a longer line ends the stream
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

    // The next piece of the body. False when the stream must stop: a line
    // too long, or the client gone (failure() says which).
    bool feed(const char* data, size_t length);
    // The body has ended: groups the last line and writes every response.
    bool finish();

    int64_t lines() const { return lines_; }
    // Why the stream stopped: "" while it has not; else a stable code
    // ("line_too_long", "write_failed") and a detail.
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
    int64_t lines_ = 0;
    std::deque<std::shared_ptr<Batch>> inFlight_;  // in input order
    std::mutex mutex_;
    std::condition_variable grouped_;
    std::string failure_, failureDetail_;
};

}  // namespace casemix::service
