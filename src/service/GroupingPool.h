#pragma once
// The service's grouping threads (--jobs): the batches of every JSON lines
// body in flight are grouped here, first come first served.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace casemix::service {

class GroupingPool {
public:
    explicit GroupingPool(unsigned threads);
    GroupingPool(const GroupingPool&) = delete;
    GroupingPool& operator=(const GroupingPool&) = delete;
    // Runs what is queued, then joins the threads.
    ~GroupingPool();

    // Queues a task; it runs on one of the threads. Tasks must not throw.
    void submit(std::function<void()> task);
    unsigned threads() const { return static_cast<unsigned>(threads_.size()); }

private:
    void work();

    std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace casemix::service
