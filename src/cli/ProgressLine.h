#pragma once
// A progress line on a terminal: records done, records per second and the
// time elapsed, redrawn a few times a second until stopped.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>

namespace casemix::cli {

class ProgressLine {
public:
    // Shows nothing unless enabled and out is a terminal.
    ProgressLine(const std::atomic<int64_t>& recordsDone, FILE* out, bool enabled);
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    ~ProgressLine();

    // Draws the final figures and ends the line.
    void stop();

private:
    void draw() const;

    const std::atomic<int64_t>& recordsDone_;
    FILE* out_;
    const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread drawer_;
};

}  // namespace casemix::cli
