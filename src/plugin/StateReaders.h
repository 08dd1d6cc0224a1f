#pragma once
// Who is grouping with the default grouper's state, counted so that a call
// makes no write that other threads share: a thread counts itself in a slot
// of its own (one of kSlots, each on its own cache line) and in one of two
// phases. A preparation that replaces the state flips the phase and waits
// for the old phase's counts to empty, twice, after which no call still
// holds the state it replaced. What a call costs is one increment and one
// decrement of a counter that stays in its own core's cache.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace casemix {

class StateReaders {
public:
    static constexpr size_t kSlots = 64;

    // Where one call counted itself, for its leave.
    struct Token {
        std::atomic<int64_t>* counter;
    };

    Token enter();
    static void leave(Token token) { token.counter->fetch_sub(1, std::memory_order_release); }

    // Waits until every call that entered before this call began has left.
    // Calls that enter meanwhile do not hold it up for long: they count in
    // the other phase. Only one thread may wait at a time.
    void waitForEarlierCalls();

    // A call counted from its start to its end.
    class Scope {
    public:
        explicit Scope(StateReaders& readers) : token_(readers.enter()) {}
        ~Scope() { leave(token_); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Token token_;
    };

private:
    struct alignas(64) Counter {
        std::atomic<int64_t> value{0};
    };
    void drain(uint32_t phase);

    std::atomic<uint32_t> phase_{0};
    Counter counters_[2][kSlots];
};

}  // namespace casemix
