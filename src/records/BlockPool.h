#pragma once
// Memory for record storage, kept per thread for reuse.
//
// A request builds its records and drops them all at its end; the next
// request builds the same shapes again. Blocks of a record's item storage
// and index go back to a small per-thread list instead of the heap, so the
// records of the next request on that thread take them without a heap call.
// The lists are bounded, so memory does not grow with the number of requests.

#include <cstddef>

namespace casemix::blockpool {

// A block of at least bytes; give it back with the same bytes.
void* take(std::size_t bytes);
void give(void* block, std::size_t bytes) noexcept;

// A standard allocator over the pool, for the index of a record's items.
template <typename T>
struct Allocator {
    using value_type = T;
    Allocator() = default;
    template <typename U>
    Allocator(const Allocator<U>&) noexcept {}  // NOLINT: rebinding converts implicitly
    T* allocate(std::size_t n) { return static_cast<T*>(take(n * sizeof(T))); }
    void deallocate(T* block, std::size_t n) noexcept { give(block, n * sizeof(T)); }
    template <typename U>
    friend bool operator==(const Allocator&, const Allocator<U>&) noexcept {
        return true;
    }
};

}  // namespace casemix::blockpool
