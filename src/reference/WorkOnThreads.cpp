#include "reference/WorkOnThreads.h"

#include <utility>

namespace casemix {

void WorkOnThreads::start(size_t count, std::function<void(size_t)> work, size_t here) {
    work_ = std::move(work);
    // Sized first, so that starting a thread throws nothing else.
    failures_.assign(count, nullptr);
    threads_.reserve(count);
    here_.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        if (i < here) {
            here_.push_back(i);
            continue;
        }
        try {
            threads_.emplace_back([this, i] {
                try {
                    work_(i);
                } catch (...) {
                    failures_[i] = std::current_exception();
                }
            });
        } catch (...) {
            here_.push_back(i);  // no thread to be had: done in finish instead
        }
    }
}

void WorkOnThreads::finish() {
    for (size_t i : here_) {
        try {
            work_(i);
        } catch (...) {
            failures_[i] = std::current_exception();
        }
    }
    here_.clear();
    join();
    for (std::exception_ptr& failure : failures_)
        if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
}

void WorkOnThreads::join() noexcept {
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
}

}  // namespace casemix
