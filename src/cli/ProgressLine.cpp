#include "cli/ProgressLine.h"

#include <unistd.h>

#include <algorithm>

namespace casemix::cli {

ProgressLine::ProgressLine(const BatchProgress& progress, uint64_t inputSize, FILE* out, bool enabled)
    : progress_(progress), inputSize_(inputSize), out_(out) {
    if (!enabled || isatty(fileno(out)) == 0) return;
    drawer_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stopping_; })) draw();
    });
}

ProgressLine::~ProgressLine() { stop(); }

void ProgressLine::draw() const {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    const int64_t records = progress_.records.load(std::memory_order_relaxed);
    std::fprintf(out_, "\r%lld records, %.0f records/s, %.1f s elapsed", static_cast<long long>(records),
                 seconds > 0 ? static_cast<double>(records) / seconds : 0.0, seconds);
    const uint64_t bytes = progress_.inputBytes.load(std::memory_order_relaxed);
    if (inputSize_ > 0) {
        const double done = std::min(1.0, static_cast<double>(bytes) / static_cast<double>(inputSize_));
        std::fprintf(out_, ", %.0f%% done", done * 100);
        // The rate so far holds for the rest: the requests of a file are much alike.
        if (done > 0) std::fprintf(out_, ", about %.0f s left", seconds * (1 - done) / done);
    }
    std::fputs("   ", out_);
    std::fflush(out_);
}

void ProgressLine::stop() {
    if (!drawer_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    drawer_.join();
    draw();
    std::fputc('\n', out_);
}

}  // namespace casemix::cli
