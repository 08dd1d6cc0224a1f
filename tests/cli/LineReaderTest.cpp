// Lines as the host reads them: whole whatever the reads' boundaries, a line
// over the limit skipped and measured without being kept, and text checked
// or converted to UTF-8.

#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/LineReader.h"
#include "cli/TextEncoding.h"

namespace casemix::cli {
namespace {

struct Read {
    std::vector<std::string> lines;  // an over-long line as "<too long: N>"
    uint64_t offset = 0;
};

Read readAll(const std::string& text, size_t maxLine) {
    FILE* file = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    LineReader reader(fileno(file), maxLine);
    Read result;
    std::string_view line;
    for (;;) {
        const LineReader::Outcome outcome = reader.next(line);
        if (outcome == LineReader::Outcome::end || outcome == LineReader::Outcome::failed) break;
        result.lines.push_back(outcome == LineReader::Outcome::tooLong
                                   ? "<too long: " + std::to_string(reader.lineLength()) + ">"
                                   : std::string(line));
    }
    result.offset = reader.offset();
    std::fclose(file);
    return result;
}

TEST(LineReader, ReturnsEveryLineWholeAndSkipsThoseOverTheLimit) {
    const std::string big(200000, 'b');  // spans several reads
    struct Case {
        const char* label;
        std::string text;
        size_t maxLine;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"empty input", "", 10, {}},
        {"blank lines count", "\n\na\n", 10, {"", "", "a"}},
        {"a last line without a line feed", "a\nb", 10, {"a", "b"}},
        {"a line at the limit", "0123456789\n", 10, {"0123456789"}},
        {"a line one over", "0123456789x\nok\n", 10, {"<too long: 11>", "ok"}},
        {"a long line across reads", big + "\n" + "c\n", big.size(), {big, "c"}},
        {"a long line over the limit across reads", "a\n" + big + "\nc", 1000, {"a", "<too long: 200000>", "c"}},
        {"an over-long last line", "a\n" + big, 1000, {"a", "<too long: 200000>"}},
    };
    for (const Case& c : cases) {
        const Read result = readAll(c.text, c.maxLine);
        EXPECT_EQ(result.lines, c.lines) << c.label;
        EXPECT_EQ(result.offset, c.text.size()) << c.label;
    }
}

TEST(LineReader, PeekLeavesTheBytesToBeRead) {
    FILE* file = std::tmpfile();
    std::fputs("\x1f\x8bzz\nrest\n", file);
    std::rewind(file);
    LineReader reader(fileno(file), 100);
    EXPECT_EQ(reader.peek(2), "\x1f\x8b");
    std::string_view line;
    ASSERT_EQ(reader.next(line), LineReader::Outcome::line);
    EXPECT_EQ(line, "\x1f\x8bzz");
    std::fclose(file);
}

TEST(TextEncoding, FindsTheFirstByteThatIsNotUtf8) {
    const size_t valid = std::string_view::npos;
    const std::vector<std::pair<std::string, size_t>> cases = {
        {"plain ASCII text longer than eight bytes", valid},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", valid},  // two, three and four bytes
        {"caf\xE9", 3},                                        // Latin-1
        {"ab\xC3", 2},                                         // cut short
        {"\xC0\xAF", 0},                                       // overlong
        {"x\xED\xA0\x80", 1},                                  // a surrogate
        {"\xF4\x90\x80\x80", 0},                               // beyond U+10FFFF
        {"\x80", 0},                                           // a lone continuation
        {"12345678\xC3\xA9\xFF", 10},
        // Past, at and just before a run of 32 ASCII bytes read at once.
        {std::string(40, 'a') + "\xFF", 40},
        {std::string(32, 'a') + "\xFF" + std::string(40, 'a'), 32},
        {std::string(31, 'a') + "\xC3\xA9" + std::string(40, 'a') + "\xE9", 73},
        {std::string(64, 'a') + "\xE2\x82\xAC" + std::string(33, 'a'), valid},
    };
    for (const auto& [text, at] : cases) EXPECT_EQ(firstInvalidUtf8(text), at) << text;
}

TEST(TextEncoding, Latin1BecomesUtf8) {
    std::string out;
    EXPECT_TRUE(decodeLine("caf\xE9 \xFF!", InputEncoding::latin1, out));
    EXPECT_EQ(out, "caf\xC3\xA9 \xC3\xBF!");
    EXPECT_EQ(firstInvalidUtf8(out), std::string_view::npos);
}

}  // namespace
}  // namespace casemix::cli
