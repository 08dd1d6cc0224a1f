#include "cli/BatchGrouper.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/ResponseBuffer.h"

namespace casemix::cli {

namespace {

// A batch is used again once written: its requests and output keep their
// storage, so a long run allocates nothing for batches after its start and
// its memory cannot creep up with the input's length.
struct Batch {
    uint64_t sequence = 0;
    std::vector<GroupingWork> work;  // the first `used` entries are this batch's
    size_t used = 0;
    std::string output;
    int64_t records = 0;

    // The next entry to fill, keeping the storage of an earlier use.
    GroupingWork& nextWork() {
        if (used == work.size()) work.emplace_back();
        return work[used];
    }
};

// The hand-over points between the reader, the workers and the writer.
class Pipeline {
public:
    explicit Pipeline(size_t batchesInFlight) : limit_(batchesInFlight) {}

    // Reader: waits for room for one more batch, and gives a written one
    // back to fill (or a new one while fewer than the limit exist).
    std::unique_ptr<Batch> reserveBatch() {
        std::unique_lock lock(mutex_);
        roomForBatch_.wait(lock, [&] { return inFlight_ < limit_; });
        ++inFlight_;
        if (written_.empty()) return std::make_unique<Batch>();
        std::unique_ptr<Batch> batch = std::move(written_.back());
        written_.pop_back();
        return batch;
    }
    void submit(std::unique_ptr<Batch> batch) {
        {
            std::lock_guard lock(mutex_);
            queued_.push_back(std::move(batch));
        }
        workQueued_.notify_one();
    }
    // Reader: the input has ended after `batches` batches; an unused reservation is returned.
    void endInput(uint64_t batches, bool reservationUnused) {
        {
            std::lock_guard lock(mutex_);
            inputEnded_ = true;
            totalBatches_ = batches;
            if (reservationUnused) --inFlight_;
        }
        workQueued_.notify_all();
        batchDone_.notify_all();
    }

    // Worker: the next batch to group; null when there is none and will be none.
    std::unique_ptr<Batch> take() {
        std::unique_lock lock(mutex_);
        workQueued_.wait(lock, [&] { return !queued_.empty() || inputEnded_; });
        if (queued_.empty()) return nullptr;
        std::unique_ptr<Batch> batch = std::move(queued_.front());
        queued_.pop_front();
        return batch;
    }
    void finish(std::unique_ptr<Batch> batch) {
        {
            std::lock_guard lock(mutex_);
            const uint64_t sequence = batch->sequence;
            done_.emplace(sequence, std::move(batch));
        }
        batchDone_.notify_all();
    }

    // Writer: the batch whose turn it is; null after the last one.
    std::unique_ptr<Batch> next() {
        std::unique_lock lock(mutex_);
        batchDone_.wait(lock, [&] { return done_.count(nextToWrite_) > 0 || (inputEnded_ && nextToWrite_ >= totalBatches_); });
        const auto found = done_.find(nextToWrite_);
        if (found == done_.end()) return nullptr;
        std::unique_ptr<Batch> batch = std::move(found->second);
        done_.erase(found);
        ++nextToWrite_;
        return batch;
    }
    void written(std::unique_ptr<Batch> batch) {
        batch->used = 0;
        batch->records = 0;
        batch->output.clear();
        {
            std::lock_guard lock(mutex_);
            written_.push_back(std::move(batch));
            --inFlight_;
        }
        roomForBatch_.notify_one();
    }

private:
    const size_t limit_;
    std::mutex mutex_;
    std::condition_variable roomForBatch_, workQueued_, batchDone_;
    size_t inFlight_ = 0;
    std::deque<std::unique_ptr<Batch>> queued_;
    std::map<uint64_t, std::unique_ptr<Batch>> done_;
    std::vector<std::unique_ptr<Batch>> written_;  // ready to be filled again
    bool inputEnded_ = false;
    uint64_t totalBatches_ = 0;
    uint64_t nextToWrite_ = 0;
};

}  // namespace

bool BatchGrouper::run(RequestSource& source, FILE* out, GroupingSummary& summary,
                       std::atomic<int64_t>& recordsDone) const {
    const unsigned jobs = std::max(1u, settings_.jobs);
    Pipeline pipeline(std::max<size_t>(2, settings_.batchesPerJob * jobs));

    std::thread reader([&] {
        for (uint64_t sequence = 0;; ++sequence) {
            std::unique_ptr<Batch> batch = pipeline.reserveBatch();
            batch->sequence = sequence;
            size_t bytes = 0;
            while (batch->used < settings_.requestsPerBatch && bytes < settings_.bytesPerBatch) {
                GroupingWork& work = batch->nextWork();
                if (!source.next(work)) break;
                bytes += work.request.size();
                batch->records += work.records;
                ++batch->used;
            }
            const bool full = batch->used == settings_.requestsPerBatch || bytes >= settings_.bytesPerBatch;
            if (batch->used == 0) {
                pipeline.endInput(sequence, true);
                return;
            }
            pipeline.submit(std::move(batch));
            if (!full) {
                pipeline.endInput(sequence + 1, false);
                return;
            }
        }
    });

    std::vector<GroupingSummary> partials(jobs);
    std::vector<std::thread> workers;
    workers.reserve(jobs);
    for (unsigned job = 0; job < jobs; ++job) {
        workers.emplace_back([&, job] {
            ResponseBuffer buffer;
            GroupingSummary& partial = partials[job];
            while (std::unique_ptr<Batch> batch = pipeline.take()) {
                for (size_t i = 0; i < batch->used; ++i) {
                    const GroupingWork& work = batch->work[i];
                    const std::string_view response = buffer.group(plugin_, work.request.c_str());
                    partial.add(response, work.records);
                    if (settings_.observe) settings_.observe(job, work, response);
                    formatter_.format(response, work.key, batch->output);
                }
                pipeline.finish(std::move(batch));
            }
        });
    }

    bool writtenWell = true;
    std::string header;
    formatter_.header(header);
    writtenWell = std::fwrite(header.data(), 1, header.size(), out) == header.size();
    while (std::unique_ptr<Batch> batch = pipeline.next()) {
        const size_t size = batch->output.size();
        writtenWell = std::fwrite(batch->output.data(), 1, size, out) == size && writtenWell;
        recordsDone.fetch_add(batch->records, std::memory_order_relaxed);
        pipeline.written(std::move(batch));
    }
    reader.join();
    for (std::thread& worker : workers) worker.join();
    for (const GroupingSummary& partial : partials) summary.merge(partial);
    summary.addRejected(source.rejected());
    return std::fflush(out) == 0 && writtenWell;
}

}  // namespace casemix::cli
