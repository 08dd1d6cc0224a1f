// The response's JSON text: every string comes out as a JSON writer writes
// it, whatever the position of the characters that need an escape, and a
// buffer too small keeps the text's beginning and counts all of it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "plugin/JsonTextWriter.h"

namespace casemix {
namespace {

std::string writtenByRapidJson(const std::string& text) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartArray();
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    writer.Bool(false);
    writer.EndArray();
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::string written(const std::string& text, uint32_t capacity, uint32_t& count) {
    std::vector<char> buffer(capacity + 1, '#');
    FixedBufferStream out(buffer.data(), capacity);
    JsonTextWriter json(out);
    json.startArray();
    json.string(text);
    json.boolean(false);
    json.endArray();
    count = out.count();
    EXPECT_EQ(buffer[capacity], '#') << "written beyond the buffer";
    return std::string(buffer.data(), std::min(count, capacity));
}

// Each byte that needs an escape, and some that do not, at every position
// of texts long enough to fill several of the eight-byte steps.
TEST(JsonText, StringsAreWrittenAsAJsonWriterWritesThem) {
    std::vector<std::string> specials;
    for (int c = 0; c < 0x20; ++c) specials.push_back(std::string(1, static_cast<char>(c)));
    for (const char* text : {"\"", "\\", "/", "\x7f", "\x80", "\xff", "\xc3\xa9", "\x21", "\x5b", "\x5d"})
        specials.push_back(text);
    for (const std::string& special : specials) {
        for (size_t length = 0; length <= 20; ++length) {
            for (size_t at = 0; at <= length; ++at) {
                std::string text(length, 'a');
                text.insert(at, special);
                if (at + 3 <= text.size()) text.insert(at + 3, special);  // a second one later
                uint32_t count = 0;
                const std::string expected = writtenByRapidJson(text);
                EXPECT_EQ(written(text, 4096, count), expected) << "byte " << int(special[0]) << " at " << at;
                EXPECT_EQ(count, expected.size());
            }
        }
    }
}

TEST(JsonText, TooSmallABufferKeepsTheBeginningAndCountsEverything) {
    const std::string text = std::string(30, 'x') + "\"\n" + std::string(30, 'y');
    const std::string full = writtenByRapidJson(text);
    for (uint32_t capacity : {0u, 1u, 2u, 31u, 32u, 33u, 34u, 35u, 36u, 60u, uint32_t(full.size()) - 1}) {
        uint32_t count = 0;
        EXPECT_EQ(written(text, capacity, count), full.substr(0, capacity)) << capacity;
        EXPECT_EQ(count, full.size()) << capacity;
    }
}

}  // namespace
}  // namespace casemix
