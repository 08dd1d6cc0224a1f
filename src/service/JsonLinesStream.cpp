#include "service/JsonLinesStream.h"

#include <cstring>

#include "cli/ResponseBuffer.h"
#include "cli/TextEncoding.h"
#include "service/RecordOutcome.h"

namespace casemix::service {

namespace {

constexpr std::string_view kEmpty = "{}";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct Line {
    size_t offset = 0;  // in the batch's text
    size_t length = 0;
    bool overLong = false;  // answered {}; none of its bytes kept
};

}  // namespace

struct JsonLinesStream::Batch {
    std::string text;  // the lines' bytes, one after the other
    std::vector<Line> lines;
    std::string output;
    RecordTally tally;
    bool done = false;  // guarded by the stream's mutex
};

JsonLinesStream::JsonLinesStream(GroupingPool& pool, std::shared_ptr<const OpenTables> tables, StreamLimits limits,
                                 Writer write, BatchDone batchDone)
    : pool_(pool),
      tables_(std::move(tables)),
      limits_(limits),
      write_(std::move(write)),
      batchDone_(std::move(batchDone)),
      filling_(std::make_unique<Batch>()) {}

JsonLinesStream::~JsonLinesStream() {
    std::unique_lock lock(mutex_);
    for (const auto& batch : inFlight_) grouped_.wait(lock, [&] { return batch->done; });
}

void JsonLinesStream::fail(std::string code, std::string detail) {
    if (!failure_.empty()) return;
    failure_ = std::move(code);
    failureDetail_ = std::move(detail);
}

bool JsonLinesStream::feed(const char* data, size_t length) {
    if (!failure_.empty()) return false;
    const char* const end = data + length;
    while (data < end) {
        const char* newline = static_cast<const char*>(std::memchr(data, '\n', static_cast<size_t>(end - data)));
        const char* pieceEnd = newline != nullptr ? newline : end;
        if (!overLong_) {
            filling_->text.append(data, static_cast<size_t>(pieceEnd - data));
            if (filling_->text.size() - lineStart_ > limits_.longestLine) {
                filling_->text.resize(lineStart_);
                overLong_ = true;
            }
        }
        if (newline == nullptr) break;
        completeLine();
        data = newline + 1;
        const bool full = filling_->lines.size() >= limits_.linesPerBatch || lineStart_ >= limits_.bytesPerBatch;
        if (full && !dispatch()) return false;
    }
    return true;
}

void JsonLinesStream::completeLine() {
    Line line{lineStart_, filling_->text.size() - lineStart_, overLong_};
    if (lines_ == 0 && std::string_view(filling_->text).substr(lineStart_, kByteOrderMark.size()) == kByteOrderMark) {
        line.offset += kByteOrderMark.size();
        line.length -= kByteOrderMark.size();
    }
    filling_->lines.push_back(line);
    lineStart_ = filling_->text.size();
    overLong_ = false;
    ++lines_;
}

bool JsonLinesStream::finish() {
    if (!failure_.empty()) return false;
    if (filling_->text.size() > lineStart_ || overLong_) completeLine();
    return (filling_->lines.empty() || dispatch()) && drain();
}

bool JsonLinesStream::drain() {
    while (!inFlight_.empty()) {
        if (!writeDone(true)) return false;
    }
    return true;
}

bool JsonLinesStream::dispatch() {
    // Room first: with the limit reached, the oldest batch is waited for and written.
    while (inFlight_.size() >= limits_.batchesInFlight) {
        if (!writeDone(true)) return false;
    }
    auto next = std::make_unique<Batch>();
    next->text.assign(filling_->text, lineStart_, std::string::npos);  // the line begun, if any
    std::shared_ptr<Batch> batch(std::move(filling_));
    filling_ = std::move(next);
    lineStart_ = 0;
    inFlight_.push_back(batch);
    pool_.submit([this, batch] {
        group(*batch);
        // Told under the lock: once the last batch is done, the stream may go
        // as soon as the lock is released.
        std::lock_guard lock(mutex_);
        batch->done = true;
        grouped_.notify_all();
    });
    return writeDone(false);
}

// Writes the batches at the head that are grouped; with wait, waits for the
// oldest one first. Called on the connection's thread only.
bool JsonLinesStream::writeDone(bool wait) {
    while (!inFlight_.empty()) {
        const std::shared_ptr<Batch> batch = inFlight_.front();
        {
            std::unique_lock lock(mutex_);
            if (wait) grouped_.wait(lock, [&] { return batch->done; });
            if (!batch->done) return true;
        }
        wait = false;
        inFlight_.pop_front();
        batchDone_(batch->tally);
        if (!write_(batch->output)) {
            fail("write_failed", "the client stopped reading the responses");
            return false;
        }
    }
    return true;
}

void JsonLinesStream::group(Batch& batch) const {
    thread_local cli::ResponseBuffer buffer(64 * 1024, kLongestResponse);
    const Grouper& grouper = tables_->grouper();
    for (const Line& line : batch.lines) {
        const std::string_view request(batch.text.data() + line.offset, line.length);
        std::string_view response = kEmpty;
        if (!line.overLong && cli::firstInvalidUtf8(request) == std::string_view::npos) {
            const cli::SizedResponse sized =
                buffer.fill([&](char* out, uint32_t size) { return grouper.group(request, out, size); });
            if (sized.ok() && cli::firstInvalidUtf8(sized.text) == std::string_view::npos) response = sized.text;
        }
        batch.output.append(response);
        batch.output.push_back('\n');
        tallyRecord(request, response, *tables_, batch.tally);
    }
    batch.text.clear();
    batch.text.shrink_to_fit();
}

}  // namespace casemix::service
