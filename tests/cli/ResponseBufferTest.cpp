// The host's side of the buffer contract: whatever the length of a response
// relative to the buffer, the host ends up with the whole text.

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
        EXPECT_EQ(buffer.fill(std::ref(producer)), producer.text) << "length " << c.length;
        EXPECT_EQ(producer.calls, c.calls) << "length " << c.length;
    }
}

TEST(ResponseBuffer, KeepsItsGrownSizeForTheNextResponse) {
    ResponseBuffer buffer(ResponseBuffer::kMinimumSize);
    FixedText longText{std::string(5000, 'a')};
    buffer.fill(std::ref(longText));
    FixedText again{std::string(5000, 'b')};
    EXPECT_EQ(buffer.fill(std::ref(again)), again.text);
    EXPECT_EQ(again.calls, 1);
}

TEST(ResponseBuffer, NeverStartsBelowThePluginsMinimum) {
    EXPECT_EQ(ResponseBuffer(10).size(), ResponseBuffer::kMinimumSize);
}

}  // namespace
}  // namespace casemix::cli
