#include "cli/ProgressLine.h"

#include <unistd.h>

namespace casemix::cli {

ProgressLine::ProgressLine(const std::atomic<int64_t>& recordsDone, FILE* out, bool enabled)
    : recordsDone_(recordsDone), out_(out) {
    if (!enabled || isatty(fileno(out)) == 0) return;
    drawer_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stopping_; })) draw();
    });
}

ProgressLine::~ProgressLine() { stop(); }

void ProgressLine::draw() const {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    const int64_t records = recordsDone_.load(std::memory_order_relaxed);
    std::fprintf(out_, "\r%lld records, %.0f records/s, %.1f s elapsed   ", static_cast<long long>(records),
                 seconds > 0 ? static_cast<double>(records) / seconds : 0.0, seconds);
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
