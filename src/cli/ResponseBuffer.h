#pragma once
// The host's buffer for one response. The plug-in writes straight into it and
// answers with the size it needed, so a response that did not fit is asked
// for again in a buffer of that size; the buffer keeps its size for the next
// request.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "cli/PluginLibrary.h"

namespace casemix::cli {

class ResponseBuffer {
public:
    static constexpr uint32_t kMinimumSize = 256;  // the plug-in writes nothing into less

    explicit ResponseBuffer(uint32_t initialSize = 64 * 1024);

    // Groups one request (NUL-terminated); the view is valid until the next call.
    std::string_view group(const PluginLibrary& plugin, const char* request);
    std::string_view schema(const PluginLibrary& plugin);
    uint32_t size() const { return static_cast<uint32_t>(storage_.size()); }

    // Any producer with the plug-in's buffer contract: call(buffer, size)
    // returns the text's length plus one when it fitted, else its length.
    template <typename Call>
    std::string_view fill(Call call);

private:

    std::vector<char> storage_;
};

template <typename Call>
std::string_view ResponseBuffer::fill(Call call) {
    for (;;) {
        const uint32_t size = this->size();
        const uint32_t result = call(storage_.data(), size);
        // A result below the size is the whole text plus its NUL. A result
        // equal to the size is either an exact fit or a text one longer than
        // the buffer; asking again with room to spare settles both.
        if (result < size) return result == 0 ? std::string_view() : std::string_view(storage_.data(), result - 1);
        if (size == std::numeric_limits<uint32_t>::max()) return std::string_view(storage_.data(), size - 1);
        const uint64_t wanted = std::max<uint64_t>(uint64_t{result} + 2, uint64_t{size} * 2);
        storage_.resize(static_cast<size_t>(std::min<uint64_t>(wanted, std::numeric_limits<uint32_t>::max())));
    }
}

}  // namespace casemix::cli
