// The host's buffer: what is written, where the terminator goes and what
// the count tells the host.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "TestModeProcessor.h"
#include "plugin/SchemaWriter.h"

namespace casemix {
namespace {

// A response far longer than the minimum buffer.
const std::string kLongRequest = R"({"Group":"T","Spell":{"Episodes":[{"Id":")" + std::string(600, 'x') + R"("}]}})";

struct BufferCase {
    const char* name;
    const char* request;
    bool nullBuffer;
    std::function<uint32_t(uint32_t length)> size;  // from the full response's length
    std::function<uint32_t(uint32_t length)> result;
    std::function<std::string(const std::string& full)> written;  // nullptr: buffer untouched
};

const BufferCase kProcessCases[] = {
    {"NullBuffer", kLongRequest.c_str(), true, [](uint32_t) { return 4096u; }, [](uint32_t) { return 0u; }, nullptr},
    {"SizeBelowTheMinimum", kLongRequest.c_str(), false, [](uint32_t) { return 255u; }, [](uint32_t) { return 0u; },
     nullptr},
    {"MinimumSizeNullRequest", nullptr, false, [](uint32_t) { return 256u; }, [](uint32_t) { return 3u; },
     [](const std::string&) { return std::string("{}"); }},
    {"RoomForTextAndTerminator", kLongRequest.c_str(), false, [](uint32_t l) { return l + 1; },
     [](uint32_t l) { return l + 1; }, [](const std::string& full) { return full; }},
    {"ExactlyTheTextLosesItsLastCharacter", kLongRequest.c_str(), false, [](uint32_t l) { return l; },
     [](uint32_t l) { return l; }, [](const std::string& full) { return full.substr(0, full.size() - 1); }},
    {"FarTooSmall", kLongRequest.c_str(), false, [](uint32_t) { return 256u; }, [](uint32_t l) { return l; },
     [](const std::string& full) { return full.substr(0, 255); }},
};

TEST(BufferContract, OfProcess) {
    ModeRegistry noModes;
    const std::string full = testing::respond(noModes, kLongRequest.c_str());
    ASSERT_GT(full.size(), 600u);
    for (const BufferCase& c : kProcessCases) {
        const uint32_t length = uint32_t(full.size());
        const uint32_t size = c.size(length);
        std::vector<char> buffer(size + 16, '#');
        const uint32_t result =
            RequestHandler(noModes).process(c.request, c.nullBuffer ? nullptr : buffer.data(), size);
        EXPECT_EQ(result, c.result(length)) << c.name;
        if (!c.written) {
            EXPECT_EQ(std::string(buffer.data(), buffer.size()), std::string(buffer.size(), '#')) << c.name;
            continue;
        }
        const std::string expected = c.written(full);
        EXPECT_EQ(std::string(buffer.data()), expected) << c.name;
        // Nothing is written beyond the size the host gave.
        EXPECT_EQ(std::string(buffer.data() + size, 16), std::string(16, '#')) << c.name;
    }
}

struct SchemaBufferCase {
    const char* name;
    bool nullBuffer;
    std::function<uint32_t(uint32_t length)> size;
    std::function<uint32_t(uint32_t length)> result;
    std::function<std::string(const std::string& full)> written;
};

const SchemaBufferCase kSchemaCases[] = {
    {"SizeZeroWritesNothing", false, [](uint32_t) { return 0u; }, [](uint32_t l) { return l; }, nullptr},
    {"NullBufferWritesNothing", true, [](uint32_t) { return 64u; }, [](uint32_t l) { return l; }, nullptr},
    {"SizeOneHoldsTheTerminator", false, [](uint32_t) { return 1u; }, [](uint32_t l) { return l; },
     [](const std::string&) { return std::string(); }},
    {"RoomForTextAndTerminator", false, [](uint32_t l) { return l + 1; }, [](uint32_t l) { return l + 1; },
     [](const std::string& full) { return full; }},
    {"OneShort", false, [](uint32_t l) { return l; }, [](uint32_t l) { return l; },
     [](const std::string& full) { return full.substr(0, full.size() - 1); }},
    {"FarTooSmall", false, [](uint32_t) { return 10u; }, [](uint32_t l) { return l; },
     [](const std::string& full) { return full.substr(0, 9); }},
};

TEST(BufferContract, OfTheSchemaAcceptsAnySize) {
    ModeRegistry registry;
    testing::TestModeProcessor mode("APC");
    registry.add(mode);
    std::vector<char> large(1 << 16);
    SchemaWriter(registry).write(large.data(), uint32_t(large.size()));
    const std::string full(large.data());
    for (const SchemaBufferCase& c : kSchemaCases) {
        const uint32_t length = uint32_t(full.size());
        const uint32_t size = c.size(length);
        std::vector<char> buffer(size + 16, '#');
        EXPECT_EQ(SchemaWriter(registry).write(c.nullBuffer ? nullptr : buffer.data(), size), c.result(length))
            << c.name;
        if (!c.written)
            EXPECT_EQ(std::string(buffer.data(), buffer.size()), std::string(buffer.size(), '#')) << c.name;
        else
            EXPECT_EQ(std::string(buffer.data()), c.written(full)) << c.name;
        EXPECT_EQ(std::string(buffer.data() + size, 16), std::string(16, '#')) << c.name;
    }
}

}  // namespace
}  // namespace casemix
