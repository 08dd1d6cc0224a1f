#pragma once
// Pieces of work done at once, each on a thread of its own: work(i) for
// each i below the count. A piece no thread can be had for is done on the
// caller's thread when it finishes; what a piece throws (running out of
// memory) reaches the caller there, as it would have had the work been done
// in order, once every piece has ended.

#include <cstddef>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

namespace casemix {

class WorkOnThreads {
public:
    WorkOnThreads() = default;
    WorkOnThreads(const WorkOnThreads&) = delete;
    WorkOnThreads& operator=(const WorkOnThreads&) = delete;
    // Waits for every thread still working; a failure is dropped.
    ~WorkOnThreads() { join(); }

    // Starts work(i) for every i below count, once per start, but for the
    // first here pieces, which the caller's thread does in finish; work
    // must stay callable until finish.
    void start(size_t count, std::function<void(size_t)> work, size_t here = 0);
    // Does the pieces no thread took, waits for the others and throws the
    // failure of the first piece that failed.
    void finish();

private:
    void join() noexcept;

    std::function<void(size_t)> work_;
    std::vector<std::thread> threads_;
    std::vector<size_t> here_;  // pieces left to the caller's thread
    std::vector<std::exception_ptr> failures_;  // an exception must not leave a thread
};

}  // namespace casemix
