#include "plugin/StateReaders.h"

#include <thread>

namespace casemix {

namespace {

std::atomic<uint32_t> slotsGiven{0};

// The slot of the calling thread, given at its first call: threads beyond
// kSlots share slots, which only costs them some sharing of a cache line.
size_t threadSlot() {
    thread_local const uint32_t slot = slotsGiven.fetch_add(1, std::memory_order_relaxed);
    return slot % StateReaders::kSlots;
}

}  // namespace

StateReaders::Token StateReaders::enter() {
    const uint32_t phase = phase_.load(std::memory_order_seq_cst) & 1u;
    std::atomic<int64_t>* counter = &counters_[phase][threadSlot()].value;
    // Counted before the state is read: a replacement that does not see the
    // count has published its new state before this call reads it.
    counter->fetch_add(1, std::memory_order_seq_cst);
    return Token{counter};
}

void StateReaders::drain(uint32_t phase) {
    for (Counter& counter : counters_[phase & 1u])
        while (counter.value.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
}

void StateReaders::waitForEarlierCalls() {
    // A call may have read the phase before a flip and counted itself after
    // the wait for that phase looked: two flips leave no such call behind.
    for (int flip = 0; flip < 2; ++flip) {
        const uint32_t old = phase_.fetch_add(1, std::memory_order_seq_cst);
        drain(old);
    }
}

}  // namespace casemix
