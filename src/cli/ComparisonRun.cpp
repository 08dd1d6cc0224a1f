#include "cli/ComparisonRun.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "cli/ResponseBuffer.h"
#include "cli/ResponseFields.h"

namespace casemix::cli {

namespace {

struct Chunk {
    std::vector<GroupingWork> work;  // the first `used` entries are this chunk's; storage is kept for the next
    std::vector<std::string> changes;  // per entry: its change line, or empty
    size_t used = 0;
    int64_t records = 0;
    uint64_t inputEnd = 0;  // bytes of the input up to the end of the chunk's last request
};

// Hands one chunk at a time to every job and waits for all of them.
class ChunkHandOver {
public:
    explicit ChunkHandOver(unsigned jobs) : jobs_(jobs) {}

    void start(Chunk* chunk) {
        {
            std::lock_guard lock(mutex_);
            chunk_ = chunk;
            next_ = 0;
            busy_ = jobs_;
            ++generation_;
        }
        started_.notify_all();
    }
    void waitForAll() {
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [&] { return busy_ == 0; });
    }
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        started_.notify_all();
    }

    // Job: the next chunk after the one of generation `seen`; null when stopping.
    Chunk* await(uint64_t& seen) {
        std::unique_lock lock(mutex_);
        started_.wait(lock, [&] { return generation_ != seen || stopping_; });
        if (stopping_) return nullptr;
        seen = generation_;
        return chunk_;
    }
    // Job: the next entry of the chunk to compare; its size when none is left.
    size_t take() { return next_.fetch_add(1, std::memory_order_relaxed); }
    void done() {
        std::lock_guard lock(mutex_);
        if (--busy_ == 0) finished_.notify_one();
    }

private:
    const unsigned jobs_;
    std::mutex mutex_;
    std::condition_variable started_, finished_;
    Chunk* chunk_ = nullptr;
    std::atomic<size_t> next_{0};
    unsigned busy_ = 0;
    uint64_t generation_ = 0;
    bool stopping_ = false;
};

void writeResponse(rapidjson::Writer<rapidjson::StringBuffer>& writer, const rapidjson::Document& parsed,
                   std::string_view text) {
    if (parsed.HasParseError())
        writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    else
        writer.RawValue(text.data(), text.size(), rapidjson::kObjectType);
}

std::string changeLine(const GroupingWork& work, bool keyIsLine, const RequestKeys& keys,
                       const ResponseDifference& difference, const rapidjson::Document& beforeParsed,
                       std::string_view before, const rapidjson::Document& afterParsed, std::string_view after) {
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    writer.StartObject();
    if (keyIsLine) {
        writer.Key("Line");
        writer.Int64(std::stoll(work.key));
    } else {
        writer.Key("SpellKey");
        writer.String(work.key);
    }
    writer.Key("Id");
    writer.String(keys.spellId);
    writer.Key("Mode");
    writer.String(keys.mode);
    writer.Key("Changes");
    writer.StartArray();
    for (size_t kind = 0; kind < kChangeKinds; ++kind)
        if (difference.kinds[kind]) writer.String(changeKindName(static_cast<ChangeKind>(kind)));
    writer.EndArray();
    writer.Key("Old");
    writeResponse(writer, beforeParsed, before);
    writer.Key("New");
    writeResponse(writer, afterParsed, after);
    writer.EndObject();
    return std::string(text.GetString(), text.GetSize()) + "\n";
}

}  // namespace

bool ComparisonRun::run(RequestSource& source, FILE* changes, ComparisonTally& tally, BatchProgress& progress) const {
    const unsigned jobs = std::max(1u, settings_.jobs);
    const size_t requestsPerChunk = std::max<size_t>(1, settings_.requestsPerJob * jobs);
    ChunkHandOver handOver(jobs);
    std::vector<ComparisonTally> partials(jobs);

    std::vector<std::thread> workers;
    workers.reserve(jobs);
    for (unsigned job = 0; job < jobs; ++job) {
        workers.emplace_back([&, job] {
            ResponseBuffer beforeBuffer(64 * 1024, settings_.maxResponse), afterBuffer(64 * 1024, settings_.maxResponse);
            // A response over the limit, or one that could not be had, stands as "{}" as in casemix group.
            const auto text = [](const SizedResponse& sized) { return sized.ok() ? sized.text : std::string_view("{}"); };
            uint64_t seen = 0;
            while (Chunk* chunk = handOver.await(seen)) {
                for (size_t i = handOver.take(); i < chunk->used; i = handOver.take()) {
                    const GroupingWork& work = chunk->work[i];
                    // A request the source found faulty (a blank line, a line over the limit) is not grouped.
                    const bool faulty = !work.fault.empty();
                    const std::string_view before = faulty ? "{}" : text(
                        beforeBuffer.fill([&](char* buffer, uint32_t size) { return before_.group(work.request, buffer, size); }));
                    const std::string_view after = faulty ? "{}" : text(
                        afterBuffer.fill([&](char* buffer, uint32_t size) { return after_.group(work.request, buffer, size); }));
                    const bool differ = before != after;
                    rapidjson::Document beforeParsed, afterParsed;
                    beforeParsed.Parse(before.data(), before.size());
                    if (differ) afterParsed.Parse(after.data(), after.size());
                    const rapidjson::Document& afterDocument = differ ? afterParsed : beforeParsed;
                    RequestKeys keys = requestKeys(work.request);
                    if (!settings_.fixedMode.empty()) keys.mode = settings_.fixedMode;
                    const ResponseDifference difference = compareResponses(beforeParsed, afterDocument, differ);
                    partials[job].add(keys.mode, difference, work.records);
                    chunk->changes[i].clear();
                    if (differ && changes != nullptr)
                        chunk->changes[i] = changeLine(work, settings_.keyIsLine, keys, difference, beforeParsed, before,
                                                       afterParsed, after);
                }
                handOver.done();
            }
        });
    }

    const auto fill = [&](Chunk& chunk) {
        chunk.used = 0;
        chunk.records = 0;
        size_t bytes = 0;
        while (chunk.used < requestsPerChunk && bytes < settings_.bytesPerChunk) {
            if (chunk.used == chunk.work.size()) {
                chunk.work.emplace_back();
                chunk.changes.emplace_back();
            }
            GroupingWork& work = chunk.work[chunk.used];
            if (!source.next(work)) break;
            bytes += work.request.size();
            chunk.records += work.records;
            chunk.inputEnd = work.inputEnd;
            ++chunk.used;
        }
    };

    bool writtenWell = true;
    Chunk chunks[2];
    Chunk* grouping = &chunks[0];
    Chunk* reading = &chunks[1];
    fill(*grouping);
    while (grouping->used > 0) {
        handOver.start(grouping);
        fill(*reading);  // the next chunk is read while this one is grouped
        handOver.waitForAll();
        for (size_t i = 0; i < grouping->used && changes != nullptr; ++i) {
            const std::string& line = grouping->changes[i];
            if (!line.empty()) writtenWell = std::fwrite(line.data(), 1, line.size(), changes) == line.size() && writtenWell;
        }
        progress.records.fetch_add(grouping->records, std::memory_order_relaxed);
        progress.inputBytes.store(grouping->inputEnd, std::memory_order_relaxed);
        std::swap(grouping, reading);
    }
    handOver.stop();
    for (std::thread& worker : workers) worker.join();
    for (const ComparisonTally& partial : partials) tally.merge(partial);
    return writtenWell && (changes == nullptr || std::fflush(changes) == 0);
}

}  // namespace casemix::cli
