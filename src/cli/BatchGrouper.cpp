#include "cli/BatchGrouper.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "cli/ResponseBuffer.h"
#include "cli/TextEncoding.h"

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
    uint64_t inputEnd = 0;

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
        batch->inputEnd = 0;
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


// Why the library answered "{}" to a request: what it cannot group. Only
// such requests are parsed again here, so the cost falls on faults alone.
std::string whyAnsweredEmpty(const std::string& request) {
    rapidjson::Document parsed;
    parsed.Parse<rapidjson::kParseIterativeFlag>(request.data(), request.size());
    if (parsed.HasParseError())
        return std::string("not valid JSON: ") + rapidjson::GetParseError_En(parsed.GetParseError()) + " (byte " +
               std::to_string(parsed.GetErrorOffset() + 1) + ")";
    if (!parsed.IsObject()) return "not a JSON object";
    const auto group = parsed.FindMember("Group");
    if (group == parsed.MemberEnd() || !group->value.IsString()) return "no \"Group\" text";
    const auto spell = parsed.FindMember("Spell");
    if (spell == parsed.MemberEnd() || !spell->value.IsObject()) return "no \"Spell\" object";
    return "the library could not group it (nested too deeply, or out of memory)";
}

void setFault(GroupingWork& work, const char* kind, std::string detail) {
    work.fault = kind;
    work.faultDetail = std::move(detail);
}

// Groups one request into the batch's output, or answers it "{}" for its fault.
// Returns the response written (valid until the buffer is used again).
std::string_view groupOne(const PluginLibrary& plugin, const ResponseFormatter& formatter, ResponseBuffer& buffer,
                          GroupingWork& work, GroupingSummary& summary, std::string& output) {
    static constexpr std::string_view kEmpty = "{}";
    std::string_view response = kEmpty;
    if (work.fault.empty()) {
        const SizedResponse sized = buffer.group(plugin, work.request.c_str());
        if (!sized.ok()) {
            setFault(work, sized.fault == SizedResponse::Fault::noMemory ? "out of memory" : "over the response limit",
                     sized.reason(buffer.limit()));
        } else if (sized.text == kEmpty) {
            setFault(work, "not a groupable request", whyAnsweredEmpty(work.request));
        } else if (const size_t bad = firstInvalidUtf8(sized.text); bad != std::string_view::npos) {
            setFault(work, "response not valid UTF-8", "byte " + std::to_string(bad + 1));
        } else {
            response = sized.text;
        }
    }
    if (!work.fault.empty()) summary.addFault(work.fault);
    summary.add(response, work.records);
    formatter.format(response, work.key, output);
    return response;
}

void reportFault(FILE* diagnostics, const GroupingWork& work) {
    std::fprintf(diagnostics, "casemix: line %lld: %s%s%s; answered {}\n", static_cast<long long>(work.line),
                 work.fault.c_str(), work.faultDetail.empty() ? "" : ": ", work.faultDetail.c_str());
}

}  // namespace

bool BatchGrouper::run(RequestSource& source, FILE* out, FILE* diagnostics, GroupingSummary& summary,
                       BatchProgress& progress, std::string& failure) const {
    const unsigned jobs = std::max(1u, settings_.jobs);
    Pipeline pipeline(std::max<size_t>(2, settings_.batchesPerJob * jobs));

    std::string readFailure;
    std::thread reader([&] {
        std::unique_ptr<Batch> batch;
        uint64_t sequence = 0;
        try {
            for (;; ++sequence) {
                batch = pipeline.reserveBatch();
                batch->sequence = sequence;
                size_t bytes = 0;
                bool ended = false;
                while (batch->used < settings_.requestsPerBatch && bytes < settings_.bytesPerBatch) {
                    GroupingWork& work = batch->nextWork();
                    if (!source.next(work)) {
                        ended = true;
                        break;
                    }
                    bytes += work.request.size();
                    batch->records += work.records;
                    batch->inputEnd = work.inputEnd;
                    ++batch->used;
                    if (settings_.answerAsItComes && !source.requestWaiting()) break;
                }
                if (batch->used == 0) {
                    batch.reset();
                    pipeline.endInput(sequence, true);
                    return;
                }
                pipeline.submit(std::move(batch));
                if (ended) {
                    pipeline.endInput(sequence + 1, false);
                    return;
                }
            }
        } catch (const std::bad_alloc&) {
            // What was read before is still grouped and written; the run fails.
            readFailure = "out of memory while reading the input";
            const bool reserved = batch != nullptr;
            batch.reset();
            pipeline.endInput(sequence, reserved);
        }
    });
    std::vector<GroupingSummary> partials(jobs);
    std::vector<std::thread> workers;
    workers.reserve(jobs);
    for (unsigned job = 0; job < jobs; ++job) {
        workers.emplace_back([&, job] {
            ResponseBuffer buffer(64 * 1024, settings_.maxResponse);
            GroupingSummary& partial = partials[job];
            while (std::unique_ptr<Batch> batch = pipeline.take()) {
                for (size_t i = 0; i < batch->used; ++i) {
                    GroupingWork& work = batch->work[i];
                    try {
                        const std::string_view response = groupOne(plugin_, formatter_, buffer, work, partial, batch->output);
                        if (settings_.observe) settings_.observe(job, work, response);
                    } catch (const std::bad_alloc&) {
                        setFault(work, "out of memory", "");
                        partial.addFault(work.fault);
                        formatter_.format("{}", work.key, batch->output);
                    }
                }
                pipeline.finish(std::move(batch));
            }
        });
    }

    bool writtenWell = true;
    std::string header;
    formatter_.header(header);
    writtenWell = std::fwrite(header.data(), 1, header.size(), out) == header.size();
    if (settings_.answerAsItComes) writtenWell = std::fflush(out) == 0 && writtenWell;
    while (std::unique_ptr<Batch> batch = pipeline.next()) {
        for (size_t i = 0; i < batch->used; ++i)
            if (!batch->work[i].fault.empty()) reportFault(diagnostics, batch->work[i]);
        const size_t size = batch->output.size();
        writtenWell = std::fwrite(batch->output.data(), 1, size, out) == size && writtenWell;
        if (settings_.answerAsItComes) writtenWell = std::fflush(out) == 0 && writtenWell;
        progress.records.fetch_add(batch->records, std::memory_order_relaxed);
        progress.inputBytes.store(batch->inputEnd, std::memory_order_relaxed);
        pipeline.written(std::move(batch));
    }
    reader.join();
    for (std::thread& worker : workers) worker.join();
    for (const GroupingSummary& partial : partials) summary.merge(partial);
    summary.addRejected(source.rejected());
    writtenWell = std::fflush(out) == 0 && writtenWell;
    if (!writtenWell) {
        failure = std::string("writing the results failed: ") + std::strerror(errno);
        return false;
    }
    if (!readFailure.empty()) {
        failure = readFailure;
        return false;
    }
    return true;
}

}  // namespace casemix::cli
