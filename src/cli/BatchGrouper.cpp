#include "cli/BatchGrouper.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "cli/ByteBuffer.h"
#include "cli/ChunkReader.h"
#include "cli/ResponseBuffer.h"

namespace casemix::cli {

namespace {

constexpr std::string_view kEmpty = "{}";
constexpr uint64_t kSmallestChunk = 4 << 10;
constexpr uint64_t kChunksPerJobOfAFile = 8;

struct Fault {
    int64_t line = 0;
    std::string kind;
    std::string detail;
};

// What a chunk of the input gave, kept until its turn to be written. The
// input itself stays with the thread that groups it (see Worker), as it is
// not needed once grouped. A chunk is used again once written: its output
// keeps its usual room, so a long run allocates nothing for chunks after
// its start and its memory cannot creep up with the input's length.
struct Chunk {
    uint64_t sequence = 0;
    ByteBuffer output;
    std::vector<Fault> faults;        // in input order
    bool relativeLines = false;       // the faults' lines count from the chunk's first line, as 1
    int64_t lineCount = 0;            // input lines the chunk held (JSON lines)
    int64_t records = 0;
    uint64_t inputEnd = 0;
    bool readFailed = false;

    // Back to empty; an output grown beyond its usual room gives the memory back.
    void recycle(size_t outputBytes) {
        faults.clear();
        lineCount = records = 0;
        inputEnd = 0;
        readFailed = relativeLines = false;
        output.clear();
        output.shrinkTo(outputBytes);
    }
};

// The chunks in flight, a fixed number used in turn: the chunk of sequence
// s takes the place s % count. A thread takes one of count tickets before
// it claims a chunk of the input and the ticket comes back once that chunk
// is written, so the chunks claimed and not yet written are never more
// than the places and the place of a chunk claimed is always free. A slow
// chunk holds the others back by at most the chunks in flight. Only
// threads ready to read and group claim chunks: one that waits for a
// ticket holds no chunk that the others would wait for.
class ChunkRing {
public:
    // Each chunk gets its usual room at once: grown step by step, its
    // buffers would leave the smaller blocks behind in the heap.
    ChunkRing(size_t count, size_t outputRoom)
        : chunks_(count), completed_(count), tickets_(static_cast<std::ptrdiff_t>(count)) {
        for (Chunk& chunk : chunks_) chunk.output.reserve(outputRoom);
    }

    // Waits for a ticket, to claim a chunk of the input with; false once
    // the run has stopped.
    bool enter() {
        tickets_.acquire();
        if (!stopped_.load(std::memory_order_acquire)) return true;
        tickets_.release();  // for the next thread to see the stop
        return false;
    }
    // The ticket back, unused: the input had no chunk left.
    void leave() { tickets_.release(); }
    // The chunk to fill with the input of sequence, claimed with a ticket.
    Chunk& chunkFor(uint64_t sequence) {
        Chunk& chunk = chunks_[sequence % chunks_.size()];
        chunk.sequence = sequence;
        return chunk;
    }

    // Memory ran out while a chunk was read: a thread that comes for a
    // ticket after this claims no chunk. The chunks claimed before are
    // still grouped and written; one left half-read (a file's range) is
    // never completed, so none after it is written.
    void stop(const std::string& failure) {
        {
            std::lock_guard lock(failureLock_);
            if (failure_.empty()) failure_ = failure;
        }
        stopped_.store(true, std::memory_order_release);
        tickets_.release();
    }
    std::string failure() const {
        std::lock_guard lock(failureLock_);
        return failure_;
    }

    // A grouped chunk. The thread that completes the chunk whose turn it is
    // writes it, and then each following one that is complete; meanwhile
    // others go on grouping. The completed mark and the writer's flag are
    // each set before the other is read, so a chunk completed while the
    // writer gives up its turn is seen by one of the two.
    template <typename Write>
    void complete(Chunk& chunk, Write write) {
        const size_t count = chunks_.size();
        completed_[chunk.sequence % count].store(chunk.sequence + 1, std::memory_order_seq_cst);
        for (;;) {
            if (writing_.exchange(true, std::memory_order_seq_cst)) return;
            const uint64_t first = written_;
            while (completed_[written_ % count].load(std::memory_order_acquire) == written_ + 1) {
                write(chunks_[written_ % count]);
                ++written_;
            }
            const uint64_t next = written_;
            writing_.store(false, std::memory_order_seq_cst);
            // The tickets go back once the turn to write is given up, so
            // that waking a waiting thread (a system call) holds back no
            // other chunk's writing.
            if (next > first) tickets_.release(static_cast<std::ptrdiff_t>(next - first));
            if (completed_[next % count].load(std::memory_order_seq_cst) != next + 1) return;
        }
    }

private:
    std::vector<Chunk> chunks_;
    // For each place, one more than the sequence of the last chunk completed there.
    std::vector<std::atomic<uint64_t>> completed_;
    std::counting_semaphore<> tickets_;
    uint64_t written_ = 0;  // chunks written so far; the writer's, handed on with the turn
    std::atomic<bool> writing_{false};
    std::atomic<bool> stopped_{false};
    mutable std::mutex failureLock_;
    std::string failure_;
};

// The writer's side, used by one thread at a time (the ring hands the turn on).
class OrderedOutput {
public:
    OrderedOutput(FILE* out, FILE* diagnostics, bool flushEach, BatchProgress& progress)
        : out_(out), diagnostics_(diagnostics), flushEach_(flushEach), progress_(progress) {}

    void writeHeader(const std::string& header) {
        put(header.data(), header.size());
        if (flushEach_) flush();
    }
    void write(const Chunk& chunk) {
        // After a failed read nothing more is written: the output ends with
        // the lines read before it.
        if (stopped_) return;
        const int64_t base = chunk.relativeLines ? linesWritten_ : 0;
        for (const Fault& fault : chunk.faults)
            std::fprintf(diagnostics_, "casemix: line %lld: %s%s%s; answered {}\n",
                         static_cast<long long>(base + fault.line), fault.kind.c_str(),
                         fault.detail.empty() ? "" : ": ", fault.detail.c_str());
        put(chunk.output.data(), chunk.output.size());
        if (flushEach_) flush();
        progress_.records.fetch_add(chunk.records, std::memory_order_relaxed);
        if (chunk.inputEnd > 0) progress_.inputBytes.store(chunk.inputEnd, std::memory_order_relaxed);
        linesWritten_ += chunk.lineCount;
        stopped_ = chunk.readFailed;
    }
    void flush() {
        if (std::fflush(out_) != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
    }
    int error() const { return error_; }
    int64_t linesWritten() const { return linesWritten_; }

private:
    void put(const char* data, size_t size) {
        if (size > 0 && std::fwrite(data, 1, size, out_) != size && error_ == 0) error_ = errno != 0 ? errno : EIO;
    }

    FILE* out_;
    FILE* diagnostics_;
    const bool flushEach_;
    BatchProgress& progress_;
    int64_t linesWritten_ = 0;
    bool stopped_ = false;
    int error_ = 0;
};

// Why the library answered "{}" to a request: what it cannot group. Only
// such requests are parsed again here, so the cost falls on faults alone.
std::string whyAnsweredEmpty(std::string_view request) {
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

bool isBlank(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

// The room after a chunk's output so far, which the library writes a response into.
struct OutputRoom {
    ByteBuffer& output;
    size_t offset;
    char* data() { return output.data() + offset; }
    uint32_t size() const {
        return static_cast<uint32_t>(std::min<size_t>(output.capacity() - offset, std::numeric_limits<uint32_t>::max()));
    }
    void grow(size_t size) { output.reserve(offset + size); }
};

// What one grouping thread keeps from request to request.
struct Worker {
    Worker(unsigned job, uint64_t limit, size_t inputRoom) : job(job), buffer(ResponseBuffer::kMinimumSize, limit) {
        input.bytes.reserve(inputRoom);
    }
    GroupingWork& nextWork() {
        if (used == work.size()) work.emplace_back();
        return work[used];
    }
    // Done with the input; memory beyond its usual room goes back.
    void recycleInput(size_t inputRoom) {
        used = 0;
        input.bytes.clear();
        input.bytes.shrinkTo(inputRoom);
    }

    unsigned job;
    LineChunk input;                 // the chunk being grouped, of JSON lines
    std::vector<GroupingWork> work;  // of a CSV extract: the first `used` entries
    size_t used = 0;
    GroupingWork observed;  // a JSON line as the observer sees it
    GroupingSummary summary;  // of the responses this thread wrote
    ResponseBuffer buffer;  // for responses that are formatted rather than written as they stand
    std::string decoded;    // a Latin-1 line in UTF-8
    std::string formatted;
    std::string key;
};

class ChunkGrouper {
public:
    ChunkGrouper(const Grouper& grouper, const ResponseFormatter& formatter, const BatchSettings& settings,
                 uint64_t maxLine, InputEncoding encoding)
        : grouper_(grouper),
          formatter_(formatter),
          observe_(settings.observe),
          asItStands_(formatter.writesResponsesAsTheyStand()),
          limit_(std::min(settings.maxResponse, ResponseBuffer::kLargestLimit)),
          maxLine_(maxLine),
          encoding_(encoding) {}

    // Whether each line's number must be known as it is grouped.
    bool needsLineNumbers() const { return !asItStands_ || observe_ != nullptr; }

    void groupLines(Chunk& chunk, Worker& worker) const {
        const LineChunk& in = worker.input;
        chunk.relativeLines = true;
        chunk.inputEnd = in.inputEnd;
        chunk.readFailed = in.readFailed;
        int64_t line = 0;
        const std::string_view lines = in.lines();
        const char* at = lines.data();
        const char* const end = at + lines.size();
        while (at < end) {
            const auto* feed = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
            const char* stop = feed != nullptr ? feed : end;
            ++line;
            groupLine(chunk, worker, std::string_view(at, static_cast<size_t>(stop - at)), line);
            at = feed != nullptr ? feed + 1 : end;
        }
        if (in.overlong) {
            ++line;
            setKey(worker, in.firstLine + line - 1);
            observeLine(worker, in.firstLine + line - 1, "",
                        answerEmpty(chunk, worker, line, "over the line limit", overLineLimit(in.overlongLength), 1));
        }
        chunk.lineCount = chunk.records = line;
    }

    void groupRequests(Chunk& chunk, Worker& worker) const {
        for (size_t i = 0; i < worker.used; ++i) {
            const GroupingWork& work = worker.work[i];
            worker.key = work.key;
            const std::string_view response =
                work.fault.empty() ? groupGuarded(chunk, worker, work.request, work.line, work.records)
                                   : answerEmpty(chunk, worker, work.line, work.fault, work.faultDetail, work.records);
            if (observe_) observe_(worker.job, work, response);
        }
    }

private:
    std::string overLineLimit(uint64_t length) const {
        return std::to_string(length) + " bytes, the limit is " + std::to_string(maxLine_) + " (--max-line)";
    }

    void setKey(Worker& worker, int64_t line) const {
        if (!asItStands_) worker.key = std::to_string(line);
    }

    // What the observer sees of a JSON line.
    void observeLine(Worker& worker, int64_t line, std::string_view request, std::string_view response) const {
        if (!observe_) return;
        GroupingWork& work = worker.observed;
        work.request.assign(request);
        work.key = std::to_string(line);
        work.records = 1;
        work.line = line;
        observe_(worker.job, work, response);
    }

    void groupLine(Chunk& chunk, Worker& worker, std::string_view line, int64_t number) const {
        const int64_t lineNumber = worker.input.firstLine + number - 1;  // with needsLineNumbers()
        setKey(worker, lineNumber);
        std::string_view request;
        const std::string_view response = groupLineText(chunk, worker, line, number, request);
        observeLine(worker, lineNumber, request, response);
    }

    // The response to a line; request receives the request grouped ("" for
    // a line answered "{}" before grouping).
    std::string_view groupLineText(Chunk& chunk, Worker& worker, std::string_view line, int64_t number,
                                   std::string_view& request) const {
        if (line.size() > maxLine_) return answerEmpty(chunk, worker, number, "over the line limit", overLineLimit(line.size()), 1);
        static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
        if (chunk.sequence == 0 && number == 1 && line.substr(0, kByteOrderMark.size()) == kByteOrderMark)
            line.remove_prefix(kByteOrderMark.size());
        if (isBlank(line)) return answerEmpty(chunk, worker, number, "blank line", "", 1);
        if (encoding_ == InputEncoding::latin1) {
            worker.decoded.clear();
            appendLatin1AsUtf8(line, worker.decoded);
            request = worker.decoded;
        } else if (const size_t bad = firstInvalidUtf8(line); bad != std::string_view::npos) {
            return answerEmpty(chunk, worker, number, "not valid UTF-8",
                               "byte " + std::to_string(bad + 1) + " (for Latin-1 input, --encoding latin1)", 1);
        } else {
            request = line;
        }
        return groupGuarded(chunk, worker, request, number, 1);
    }

    std::string_view groupGuarded(Chunk& chunk, Worker& worker, std::string_view request, int64_t line,
                                  int64_t records) const {
        const size_t offset = chunk.output.size();
        try {
            return group(chunk, worker, request, line, records);
        } catch (const std::bad_alloc&) {
            chunk.output.resize(std::min(offset, chunk.output.size()));
            return answerEmpty(chunk, worker, line, "out of memory", "", records);
        }
    }

    // Groups one request into the chunk's output, or answers it "{}" for its
    // fault; returns the response (valid until the worker's next request).
    std::string_view group(Chunk& chunk, Worker& worker, std::string_view request, int64_t line, int64_t records) const {
        // The library's C entry point read a request up to its first NUL; so does this.
        const std::string_view groupable = request.substr(0, std::min(request.size(), strnlen(request.data(), request.size())));
        const auto call = [&](char* buffer, uint32_t size) { return grouper_.group(groupable, buffer, size); };
        const size_t offset = chunk.output.size();
        SizedResponse sized;
        if (asItStands_) {
            chunk.output.reserveMore(ResponseBuffer::kMinimumSize);
            OutputRoom room{chunk.output, offset};
            sized = produceResponse(room, limit_, call);
        } else {
            sized = worker.buffer.fill(call);
        }
        const char* kind = nullptr;
        std::string detail;
        if (!sized.ok()) {
            kind = sized.fault == SizedResponse::Fault::noMemory ? "out of memory" : "over the response limit";
            detail = sized.reason(limit_);
        } else if (sized.text == kEmpty) {
            kind = "not a groupable request";
            detail = whyAnsweredEmpty(request);
        } else if (const size_t bad = firstInvalidUtf8(sized.text); bad != std::string_view::npos) {
            kind = "response not valid UTF-8";
            detail = "byte " + std::to_string(bad + 1);
        }
        if (kind != nullptr) return answerEmpty(chunk, worker, line, kind, std::move(detail), records);
        worker.summary.add(sized.text, records);
        if (!asItStands_) {
            append(chunk, worker, sized.text);
            return sized.text;
        }
        chunk.output.resize(offset + sized.text.size());
        chunk.output.push_back('\n');
        return std::string_view(chunk.output.data() + offset, sized.text.size());
    }

    std::string_view answerEmpty(Chunk& chunk, Worker& worker, int64_t line, std::string kind, std::string detail,
                                 int64_t records) const {
        worker.summary.addFault(kind);
        worker.summary.add(kEmpty, records);
        chunk.faults.push_back({line, std::move(kind), std::move(detail)});
        if (asItStands_) {
            chunk.output.append(kEmpty);
            chunk.output.push_back('\n');
        } else {
            append(chunk, worker, kEmpty);
        }
        return kEmpty;
    }

    void append(Chunk& chunk, Worker& worker, std::string_view response) const {
        worker.formatted.clear();
        formatter_.format(response, worker.key, worker.formatted);
        chunk.output.append(worker.formatted);
    }

    const Grouper& grouper_;
    const ResponseFormatter& formatter_;
    const std::function<void(unsigned, const GroupingWork&, std::string_view)>& observe_;
    const bool asItStands_;
    const uint64_t limit_;
    const uint64_t maxLine_;
    const InputEncoding encoding_;
};

// Runs the threads: each claims a chunk, groups it and completes it.
template <typename Claim, typename Group>
BatchOutcome runChunks(const BatchSettings& settings, size_t inputRoom, const ResponseFormatter& formatter, FILE* out,
                       FILE* diagnostics, GroupingSummary& summary, BatchProgress& progress, Claim claim,
                       Group group) {
    const unsigned jobs = std::max(1u, settings.jobs);
    // A chunk's output is given room for responses somewhat longer than its requests.
    const size_t outputBytes = settings.chunkBytes + settings.chunkBytes / 2 + (16 << 10);
    ChunkRing ring(std::max<size_t>(2, settings.chunksPerJob * jobs), outputBytes);
    OrderedOutput output(out, diagnostics, settings.answerAsItComes, progress);
    std::string header;
    formatter.header(header);
    output.writeHeader(header);
    const auto write = [&](Chunk& chunk) {
        output.write(chunk);
        chunk.recycle(outputBytes);
    };
    std::vector<std::unique_ptr<Worker>> workers;
    for (unsigned job = 0; job < jobs; ++job) {
        workers.push_back(std::make_unique<Worker>(job, settings.maxResponse, inputRoom));
        workers.back()->summary = GroupingSummary(summary.readsResponses());
    }
    std::vector<std::thread> threads;
    threads.reserve(jobs);
    for (unsigned job = 0; job < jobs; ++job) {
        threads.emplace_back([&, job] {
            Worker& worker = *workers[job];
            while (ring.enter()) {
                Chunk* chunk = nullptr;
                try {
                    chunk = claim(ring, worker);
                } catch (const std::bad_alloc&) {
                    // What was read before is still grouped and written; the run fails.
                    ring.stop("out of memory while reading the input");
                    break;
                }
                if (chunk == nullptr) {
                    ring.leave();
                    break;
                }
                group(*chunk, worker);
                worker.recycleInput(inputRoom);
                ring.complete(*chunk, write);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (const std::unique_ptr<Worker>& worker : workers) summary.merge(worker->summary);
    output.flush();
    BatchOutcome outcome;
    if (output.error() != 0) outcome.failure = std::string("writing the results failed: ") + std::strerror(output.error());
    else outcome.failure = ring.failure();
    return outcome;
}

}  // namespace

BatchOutcome BatchGrouper::run(const JsonLinesInput& input, FILE* out, FILE* diagnostics, GroupingSummary& summary,
                               BatchProgress& progress) const {
    const ChunkGrouper grouper(grouper_, formatter_, settings_, input.maxLine, input.encoding);
    // A file too small to fill every job's chunks many times over is cut
    // finer, so that every job takes a share of it.
    BatchSettings settings = settings_;
    if (input.size > 0)
        settings.chunkBytes = std::clamp<uint64_t>(input.size / (std::max(1u, settings.jobs) * kChunksPerJobOfAFile),
                                                   std::min(kSmallestChunk, settings_.chunkBytes), settings_.chunkBytes);
    ChunkReader::Settings reading;
    reading.chunkBytes = settings.chunkBytes;
    reading.maxLine = static_cast<size_t>(std::min<uint64_t>(input.maxLine, std::numeric_limits<size_t>::max()));
    reading.answerAsItComes = settings_.answerAsItComes;
    reading.countLines = grouper.needsLineNumbers();
    ChunkReader reader(input.fd, input.alreadyRead, input.alreadyEnded, reading);
    BatchOutcome outcome = runChunks(
        settings, reader.usualRoom(), formatter_, out, diagnostics, summary, progress,
        [&](ChunkRing& ring, Worker& worker) {
            Chunk* taken = nullptr;
            const bool read = reader.next([&](uint64_t sequence) -> LineChunk& {
                taken = &ring.chunkFor(sequence);
                return worker.input;
            });
            return read ? taken : nullptr;
        },
        [&](Chunk& chunk, Worker& worker) { grouper.groupLines(chunk, worker); });
    // Nothing after a failed read is written: the lines written are those read before it.
    if (const int error = reader.error(); error != 0)
        outcome.inputFailure = std::string("reading the input failed after line ") +
                               std::to_string(progress.records.load()) + ": " + std::strerror(error);
    return outcome;
}

BatchOutcome BatchGrouper::run(RequestSource& source, FILE* out, FILE* diagnostics, GroupingSummary& summary,
                               BatchProgress& progress) const {
    const ChunkGrouper grouper(grouper_, formatter_, settings_, 0, InputEncoding::utf8);
    std::mutex sourceLock;
    bool sourceEnded = false;
    uint64_t sequence = 0;
    // The extract is read in turn: its rows are assembled into requests as they come.
    const auto claim = [&](ChunkRing& ring, Worker& worker) -> Chunk* {
        std::lock_guard lock(sourceLock);
        if (sourceEnded) return nullptr;
        Chunk* const chunk = &ring.chunkFor(sequence);
        size_t bytes = 0;
        try {
            while (worker.used < settings_.requestsPerChunk && bytes < settings_.chunkBytes) {
                GroupingWork& work = worker.nextWork();
                if (!source.next(work)) {
                    sourceEnded = true;
                    break;
                }
                bytes += work.request.size();
                chunk->records += work.records;
                chunk->inputEnd = work.inputEnd;
                ++worker.used;
                if (settings_.answerAsItComes && !source.requestWaiting()) break;
            }
        } catch (...) {
            sourceEnded = true;
            throw;
        }
        if (worker.used == 0) return nullptr;
        ++sequence;
        return chunk;
    };
    BatchOutcome outcome = runChunks(settings_, 0, formatter_, out, diagnostics, summary, progress, claim,
                                     [&](Chunk& chunk, Worker& worker) { grouper.groupRequests(chunk, worker); });
    summary.addRejected(source.rejected());
    outcome.inputFailure = source.failure();
    return outcome;
}

}  // namespace casemix::cli
