#pragma once
// The host's buffer for one response. The plug-in writes straight into it and
// answers with the size it needed, so a response that did not fit is asked
// for again in a buffer of that size; the buffer keeps its size for the next
// request. A response longer than the host's limit, or too long for the
// plug-in's 32-bit count to size, is refused whole: the host never sees a
// truncated text as a response.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cli/PluginLibrary.h"

namespace casemix::cli {

// A response, or why there is none.
struct SizedResponse {
    enum class Fault { none, overLimit, unsizable, noMemory };
    std::string_view text;  // valid until the buffer's next call; empty with a fault
    Fault fault = Fault::none;
    uint64_t length = 0;  // with overLimit, the length the plug-in reported

    bool ok() const { return fault == Fault::none; }
    // The fault in words, naming the limit and the option that sets it.
    std::string reason(uint64_t limit) const;
};

class ResponseBuffer {
public:
    static constexpr uint32_t kMinimumSize = 256;  // the plug-in writes nothing into less
    // The largest limit: the buffer (limit + 2 bytes) must stay countable in 32 bits.
    static constexpr uint64_t kLargestLimit = std::numeric_limits<uint32_t>::max() - 2;

    explicit ResponseBuffer(uint32_t initialSize = 64 * 1024, uint64_t limit = kLargestLimit);

    // Groups one request (NUL-terminated).
    SizedResponse group(const PluginLibrary& plugin, const char* request);
    SizedResponse schema(const PluginLibrary& plugin);
    uint32_t size() const { return static_cast<uint32_t>(storage_.size()); }
    uint64_t limit() const { return limit_; }

    // Any producer with the plug-in's buffer contract: call(buffer, size)
    // returns the text's length plus one when it fitted, else its length.
    template <typename Call>
    SizedResponse fill(Call call);

private:
    std::vector<char> storage_;
    uint64_t limit_;
};

// Runs a producer with the plug-in's buffer contract into a room that can
// grow, until the whole response is there or it is refused as a fault. The
// room offers char* data(), uint32_t size() (at least kMinimumSize) and
// grow(size) to make size() at least that (throwing std::bad_alloc).
template <typename Room, typename Call>
SizedResponse produceResponse(Room& room, uint64_t limit, Call call) {
    constexpr uint32_t kSaturated = std::numeric_limits<uint32_t>::max();
    const uint64_t largestBuffer = limit + 2;
    for (;;) {
        const uint32_t size = room.size();
        const uint32_t result = call(room.data(), size);
        // A result below the size is the whole text plus its NUL.
        if (result < size) {
            if (result > limit + 1) return {{}, SizedResponse::Fault::overLimit, uint64_t{result} - 1};
            return {result == 0 ? std::string_view() : std::string_view(room.data(), result - 1)};
        }
        // The plug-in's count stops at the largest 32-bit number: the true
        // length may be anything from there up.
        if (result == kSaturated) return {{}, SizedResponse::Fault::unsizable, result};
        // A result above the size is the text's length; one equal to it is
        // an exact fit or a text one longer, which asking again settles.
        if (result > size && result > limit) return {{}, SizedResponse::Fault::overLimit, result};
        if (size >= largestBuffer) return {{}, SizedResponse::Fault::overLimit, result};
        const uint64_t wanted = std::max<uint64_t>(uint64_t{result} + 2, uint64_t{size} * 2);
        try {
            room.grow(static_cast<size_t>(std::min(wanted, largestBuffer)));
        } catch (const std::bad_alloc&) {
            return {{}, SizedResponse::Fault::noMemory, result};
        }
    }
}

template <typename Call>
SizedResponse ResponseBuffer::fill(Call call) {
    struct Room {
        std::vector<char>& storage;
        char* data() { return storage.data(); }
        uint32_t size() const { return static_cast<uint32_t>(storage.size()); }
        void grow(size_t size) { storage.resize(size); }
    } room{storage_};
    return produceResponse(room, limit_, call);
}

}  // namespace casemix::cli
