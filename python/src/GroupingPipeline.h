#pragma once
// Groups batches of requests on worker threads while the caller fills the
// next batch and reads the last: submit hands a batch over, take waits for
// the oldest one. Batches come back in the order they were submitted. The
// caller bounds how many are in flight, so memory does not grow with the
// input; a batch taken and read is handed back to be filled again.
//
// Knows nothing of Python: the workers never need the GIL.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "OpenGrouper.h"

namespace casemix::python {

struct Batch {
    // The first count entries are in use; the strings keep their capacity
    // from one use of the batch to the next.
    std::vector<std::string> requests;
    std::vector<std::string> responses;
    std::vector<uint8_t> kinds;  // the caller's note of what each request was
    size_t count = 0;
    size_t bytes = 0;
    bool grouped = false;
    bool failed = false;
    LibraryFailure failure{0, {}};  // when failed

    // The next request's text, to be filled.
    std::string& add(uint8_t kind);
};

class GroupingPipeline {
public:
    GroupingPipeline(std::shared_ptr<const OpenGrouper> grouper, unsigned jobs);
    GroupingPipeline(const GroupingPipeline&) = delete;
    GroupingPipeline& operator=(const GroupingPipeline&) = delete;
    ~GroupingPipeline();  // waits for the batches being grouped, drops the rest

    // An empty batch: one handed back, or a new one.
    std::unique_ptr<Batch> blank();
    void submit(std::unique_ptr<Batch> batch);
    // The oldest batch submitted, once grouped. Blocks; only when inFlight() > 0.
    std::unique_ptr<Batch> take();
    void handBack(std::unique_ptr<Batch> batch);
    size_t inFlight() const;

private:
    void work();

    std::shared_ptr<const OpenGrouper> grouper_;
    mutable std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable grouped_;
    std::deque<Batch*> waiting_;                // submitted, not yet started
    std::deque<std::unique_ptr<Batch>> order_;  // submitted, oldest first
    std::vector<std::unique_ptr<Batch>> spare_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace casemix::python
