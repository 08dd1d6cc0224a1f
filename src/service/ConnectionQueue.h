#pragma once
// The threads that serve connections, one connection per thread at a
// time, and the limit on connections. A connection beyond the limit is not
// queued: it is served on the accepting thread, marked as refused, and is
// answered 503 and closed after its first request; while that happens no
// other connection is accepted, which slows a flood down.

#include <atomic>
#include <functional>
#include <memory>

#include <httplib.h>

namespace casemix::service {

class ConnectionQueue : public httplib::TaskQueue {
public:
    // connectionEnded runs on the connection's thread after it is closed.
    ConnectionQueue(size_t limit, std::function<void()> connectionEnded);
    ~ConnectionQueue() override = default;

    void enqueue(std::function<void()> connection) override;
    void shutdown() override { pool_.shutdown(); }

    // Whether the connection being served on this thread is over the limit.
    static bool refusing();

private:
    size_t limit_;
    std::function<void()> connectionEnded_;
    std::atomic<size_t> active_{0};
    httplib::ThreadPool pool_;
};

}  // namespace casemix::service
