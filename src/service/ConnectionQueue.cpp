#include "service/ConnectionQueue.h"

namespace casemix::service {

namespace {
thread_local bool refusingHere = false;
}

ConnectionQueue::ConnectionQueue(size_t limit, std::function<void()> connectionEnded)
    : limit_(limit), connectionEnded_(std::move(connectionEnded)), pool_(limit) {}

bool ConnectionQueue::refusing() { return refusingHere; }

void ConnectionQueue::enqueue(std::function<void()> connection) {
    // Only the accepting thread enqueues, so the count cannot pass the limit.
    if (active_.load() >= limit_) {
        refusingHere = true;
        connection();
        refusingHere = false;
        connectionEnded_();
        return;
    }
    active_.fetch_add(1);
    pool_.enqueue([this, connection = std::move(connection)] {
        connection();
        connectionEnded_();
        active_.fetch_sub(1);
    });
}

}  // namespace casemix::service
