#pragma once
// A progress line on a terminal: records done, records per second and the
// time elapsed, and when the input's size is known the share of it done and
// the time left, redrawn a few times a second until stopped.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>

#include "cli/BatchGrouper.h"

namespace casemix::cli {

class ProgressLine {
public:
    // Shows nothing unless enabled and out is a terminal.
    // inputSize is the input's length in bytes, 0 when it is not known (a pipe).
    ProgressLine(const BatchProgress& progress, uint64_t inputSize, FILE* out, bool enabled);
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    ~ProgressLine();

    // Draws the final figures and ends the line.
    void stop();

private:
    void draw() const;

    const BatchProgress& progress_;
    const uint64_t inputSize_;
    FILE* out_;
    const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread drawer_;
};

}  // namespace casemix::cli
