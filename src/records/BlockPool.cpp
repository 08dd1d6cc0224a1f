#include "records/BlockPool.h"

#include <bit>
#include <cstdint>
#include <new>

namespace casemix::blockpool {
namespace {

// Blocks are kept by size class: a power of two from 64 bytes to 32 KiB.
constexpr std::size_t kSmallest = 64;
constexpr int kClasses = 10;
// At most this many bytes of each class stay on a thread's list: enough for
// the records of a long critical care stay (a hundred daily records take
// several hundred KiB of blocks), which would otherwise go back to the heap
// and be asked for again by the next such request.
constexpr std::size_t kKeptBytesPerClass = 1024 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

// Trivially destructible, so a record dropped while its thread exits (after
// the drain below has run) still finds a valid, closed pool.
struct Lists {
    FreeBlock* head[kClasses];
    std::size_t kept[kClasses];
    bool closed;
};
thread_local Lists lists{};

struct Drain {
    bool armed = false;
    ~Drain() {
        lists.closed = true;
        for (int c = 0; c < kClasses; ++c) {
            while (FreeBlock* block = lists.head[c]) {
                lists.head[c] = block->next;
                ::operator delete(block);
            }
            lists.kept[c] = 0;
        }
    }
};
thread_local Drain drain;

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer every block goes back to the heap, so a use after
// free inside one thread is still caught.
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

// The class of a block of bytes, or kClasses when it is kept by no list.
int classOf(std::size_t bytes) {
    if (!kPooled || bytes > (kSmallest << (kClasses - 1))) return kClasses;
    if (bytes <= kSmallest) return 0;
    return std::bit_width(bytes - 1) - std::bit_width(kSmallest - 1);
}

}  // namespace

void* take(std::size_t bytes) {
    const int c = classOf(bytes);
    if (c == kClasses) return ::operator new(bytes);
    if (FreeBlock* block = lists.head[c]) {
        lists.head[c] = block->next;
        lists.kept[c] -= kSmallest << c;
        return block;
    }
    drain.armed = true;  // registers the drain for this thread's exit
    return ::operator new(kSmallest << c);
}

void give(void* block, std::size_t bytes) noexcept {
    const int c = classOf(bytes);
    if (c == kClasses || lists.closed || lists.kept[c] + (kSmallest << c) > kKeptBytesPerClass) {
        ::operator delete(block);
        return;
    }
    auto* free = static_cast<FreeBlock*>(block);
    free->next = lists.head[c];
    lists.head[c] = free;
    lists.kept[c] += kSmallest << c;
}

}  // namespace casemix::blockpool
