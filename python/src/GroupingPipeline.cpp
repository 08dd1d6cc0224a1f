#include "GroupingPipeline.h"

namespace casemix::python {

std::string& Batch::add(uint8_t kind) {
    if (requests.size() == count) {
        requests.emplace_back();
        responses.emplace_back();
        kinds.push_back(kind);
    } else {
        kinds[count] = kind;
    }
    return requests[count++];
}

GroupingPipeline::GroupingPipeline(std::shared_ptr<const OpenGrouper> grouper, unsigned jobs)
    : grouper_(std::move(grouper)) {
    workers_.reserve(jobs);
    for (unsigned i = 0; i < jobs; ++i) workers_.emplace_back([this] { work(); });
}

GroupingPipeline::~GroupingPipeline() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.clear();
    }
    queued_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

std::unique_ptr<Batch> GroupingPipeline::blank() {
    std::unique_ptr<Batch> batch;
    {
        std::lock_guard lock(mutex_);
        if (!spare_.empty()) {
            batch = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    if (!batch) batch = std::make_unique<Batch>();
    batch->count = 0;
    batch->bytes = 0;
    batch->grouped = false;
    batch->failed = false;
    return batch;
}

void GroupingPipeline::submit(std::unique_ptr<Batch> batch) {
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back(batch.get());
        order_.push_back(std::move(batch));
    }
    queued_.notify_one();
}

std::unique_ptr<Batch> GroupingPipeline::take() {
    std::unique_lock lock(mutex_);
    grouped_.wait(lock, [this] { return order_.front()->grouped; });
    std::unique_ptr<Batch> batch = std::move(order_.front());
    order_.pop_front();
    return batch;
}

void GroupingPipeline::handBack(std::unique_ptr<Batch> batch) {
    // A batch keeps its strings' capacity for the next use, but not that of
    // an outsize request or response, which would stay held in every slot.
    static constexpr size_t kLargestKept = 1 << 20;
    for (size_t i = 0; i < batch->count; ++i) {
        if (batch->requests[i].capacity() > kLargestKept) std::string().swap(batch->requests[i]);
        if (batch->responses[i].capacity() > kLargestKept) std::string().swap(batch->responses[i]);
    }
    std::lock_guard lock(mutex_);
    spare_.push_back(std::move(batch));
}

size_t GroupingPipeline::inFlight() const {
    std::lock_guard lock(mutex_);
    return order_.size();
}

void GroupingPipeline::work() {
    for (;;) {
        Batch* batch = nullptr;
        {
            std::unique_lock lock(mutex_);
            queued_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            if (stopping_) return;
            batch = waiting_.front();
            waiting_.pop_front();
        }
        try {
            for (size_t i = 0; i < batch->count; ++i) grouper_->group(batch->requests[i], batch->responses[i]);
        } catch (const LibraryFailure& failure) {
            batch->failed = true;
            batch->failure = failure;
        } catch (const std::bad_alloc&) {
            batch->failed = true;
            batch->failure = LibraryFailure{CASEMIX_NO_MEMORY, "out of memory"};
        }
        {
            std::lock_guard lock(mutex_);
            batch->grouped = true;
        }
        grouped_.notify_all();
    }
}

}  // namespace casemix::python
