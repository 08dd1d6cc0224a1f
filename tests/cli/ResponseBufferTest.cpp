// The host's side of the buffer contract: whatever the length of a response
// relative to the buffer, the host ends up with the whole text.

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/ResponseBuffer.h"

namespace casemix::cli {
namespace {

// A producer with the plug-in's contract for a fixed text.
struct FixedText {
    std::string text;
    int calls = 0;
    uint32_t operator()(char* buffer, uint32_t size) {
        ++calls;
        const uint32_t length = static_cast<uint32_t>(text.size());
        const uint32_t stored = length < size ? length : size - 1;
        text.copy(buffer, stored);
        buffer[stored] = '\0';
        return length < size ? length + 1 : length;
    }
};

TEST(ResponseBuffer, DeliversTheWholeTextWhateverItsLengthAgainstTheBuffer) {
    constexpr uint32_t kSize = 300;
    struct Case {
        uint32_t length;
        int calls;  // one call when the text surely fitted
    };
    const std::vector<Case> cases = {
        {2, 1}, {kSize - 2, 1}, {kSize - 1, 2}, {kSize, 2}, {kSize + 1, 2}, {kSize * 50, 2},
    };
    for (const Case& c : cases) {
        ResponseBuffer buffer(kSize);
        FixedText producer{std::string(c.length, 'r')};
        producer.text.back() = '}';
        EXPECT_EQ(buffer.fill(std::ref(producer)).text, producer.text) << "length " << c.length;
        EXPECT_EQ(producer.calls, c.calls) << "length " << c.length;
    }
}

TEST(ResponseBuffer, KeepsItsGrownSizeForTheNextResponse) {
    ResponseBuffer buffer(ResponseBuffer::kMinimumSize);
    FixedText longText{std::string(5000, 'a')};
    buffer.fill(std::ref(longText));
    FixedText again{std::string(5000, 'b')};
    EXPECT_EQ(buffer.fill(std::ref(again)).text, again.text);
    EXPECT_EQ(again.calls, 1);
}

TEST(ResponseBuffer, RefusesAResponseOverItsLimitOrBeyondThePluginsCountWhole) {
    constexpr uint64_t kLimit = 1000;
    struct Case {
        const char* label;
        uint64_t length;  // of the producer's text; a saturated count stands for 4 GiB or more
        SizedResponse::Fault fault;
    };
    const std::vector<Case> cases = {
        {"at the limit", kLimit, SizedResponse::Fault::none},
        {"one over", kLimit + 1, SizedResponse::Fault::overLimit},
        {"far over", kLimit * 40, SizedResponse::Fault::overLimit},
        {"beyond the count", std::numeric_limits<uint32_t>::max(), SizedResponse::Fault::unsizable},
    };
    for (const Case& c : cases) {
      for (const uint32_t initialSize : {ResponseBuffer::kMinimumSize, uint32_t{64 * 1024}}) {
        ResponseBuffer buffer(initialSize, kLimit);
        int calls = 0;
        uint64_t largestSize = 0;
        // Writes only what fits, as the plug-in does, and counts the length.
        const SizedResponse response = buffer.fill([&](char* out, uint32_t size) {
            ++calls;
            largestSize = std::max<uint64_t>(largestSize, size);
            const uint64_t stored = std::min<uint64_t>(c.length, size - 1);
            std::memset(out, 'r', stored);
            out[stored] = '\0';
            return c.length < size ? static_cast<uint32_t>(c.length + 1) : static_cast<uint32_t>(c.length);
        });
        EXPECT_EQ(response.fault, c.fault) << c.label;
        EXPECT_EQ(response.text.size(), c.fault == SizedResponse::Fault::none ? c.length : 0) << c.label;
        EXPECT_LE(largestSize, std::max<uint64_t>(kLimit + 2, initialSize)) << c.label << ": the buffer grew past the limit";
        EXPECT_LE(calls, 3) << c.label;
      }
    }
}

TEST(ResponseBuffer, NeverStartsBelowThePluginsMinimum) {
    EXPECT_EQ(ResponseBuffer(10).size(), ResponseBuffer::kMinimumSize);
}

}  // namespace
}  // namespace casemix::cli
