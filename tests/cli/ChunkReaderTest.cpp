// The input of JSON lines in chunks: whatever the chunk size, the number of
// threads claiming chunks at once, and whether the input is a file or a
// pipe, the chunks taken in order hand out exactly the lines the line
// reader reads, and a line over the limit too long for a chunk is measured
// without being kept.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cli/ChunkReader.h"
#include "cli/LineReader.h"
#include "TestInput.h"

namespace casemix::cli {
namespace {

// Each line, an over-long one as "<too long: N>".
std::vector<std::string> linesByLineReader(int fd, size_t maxLine) {
    LineReader reader(fd, maxLine);
    std::vector<std::string> lines;
    std::string_view line;
    for (;;) {
        const LineReader::Outcome outcome = reader.next(line);
        if (outcome == LineReader::Outcome::end || outcome == LineReader::Outcome::failed) break;
        lines.push_back(outcome == LineReader::Outcome::tooLong ? "<too long: " + std::to_string(reader.lineLength()) + ">"
                                                               : std::string(line));
    }
    return lines;
}

struct Taken {
    std::vector<std::string> lines;
    uint64_t inputEnd = 0;  // the furthest a chunk reached
    bool inOrder = true;    // the sequences are 0, 1, 2, ... without a gap
};

// Claims every chunk on the given number of threads and puts them in order;
// a line over the limit that a chunk holds whole is shown as the grouping
// threads take it.
Taken linesByChunks(ChunkReader& reader, unsigned threads, size_t maxLine) {
    std::mutex lock;
    std::vector<std::pair<uint64_t, std::vector<std::string>>> chunks;
    uint64_t furthest = 0;
    std::vector<std::thread> claimers;
    for (unsigned t = 0; t < threads; ++t) {
        claimers.emplace_back([&] {
            LineChunk chunk;
            uint64_t sequence = 0;
            while (reader.next(chunk, sequence)) {
                std::vector<std::string> lines;
                std::string_view rest = chunk.lines();
                while (!rest.empty()) {
                    const size_t feed = rest.find('\n');
                    const std::string_view line = rest.substr(0, feed);
                    lines.push_back(line.size() > maxLine ? "<too long: " + std::to_string(line.size()) + ">"
                                                          : std::string(line));
                    rest.remove_prefix(feed == std::string_view::npos ? rest.size() : feed + 1);
                }
                if (chunk.overlong) lines.push_back("<too long: " + std::to_string(chunk.overlongLength) + ">");
                std::lock_guard guard(lock);
                chunks.emplace_back(sequence, std::move(lines));
                furthest = std::max(furthest, chunk.inputEnd);
            }
        });
    }
    for (std::thread& claimer : claimers) claimer.join();
    std::sort(chunks.begin(), chunks.end());
    Taken taken;
    taken.inputEnd = furthest;
    for (size_t i = 0; i < chunks.size(); ++i) {
        taken.inOrder = taken.inOrder && chunks[i].first == i;
        taken.lines.insert(taken.lines.end(), chunks[i].second.begin(), chunks[i].second.end());
    }
    return taken;
}

struct Case {
    const char* label;
    std::string text;
    size_t maxLine;
};

std::vector<Case> cases() {
    const std::string big(70000, 'b');  // longer than the room a chunk has past its range
    return {
        {"empty input", "", 100},
        {"blank lines", "\n\n\na\n\n", 100},
        {"a last line without a line feed", "one\ntwo\nthree", 100},
        {"carriage returns stay in the line", "a\r\nb\r\n", 100},
        {"lines at and one over the limit", "0123456789\n0123456789x\nok\n", 10},
        {"a long line within the limit", "a\n" + big + "\nc\n" + big, big.size()},
        {"long lines over the limit, the last without a feed", "a\n" + big + "\nc\n" + big + "\nd\n" + big, 1000},
        {"many short lines", [] {
             std::string text;
             for (int i = 0; i < 3000; ++i) text += std::string(static_cast<size_t>(i % 37), 'x') + "\n";
             return text;
         }(), 100},
    };
}

TEST(ChunkReader, HandsOutTheLinesTheLineReaderReadsWhateverTheChunkSize) {
    for (const Case& c : cases()) {
        for (const bool pipe : {false, true}) {
            testing::TestInput reference(c.text, false);
            const std::vector<std::string> expected = linesByLineReader(reference.fd(), c.maxLine);
            for (const size_t chunkBytes : {size_t{1}, size_t{2}, size_t{5}, size_t{64}, size_t{100000}}) {
                for (const bool answerAsItComes : {false, true}) {
                    testing::TestInput input(c.text, pipe);
                    ChunkReader reader(input.fd(), "", false, {chunkBytes, c.maxLine, answerAsItComes, false});
                    const Taken taken = linesByChunks(reader, 1, c.maxLine);
                    const std::string where = std::string(c.label) + (pipe ? ", pipe" : ", file") + ", chunks of " +
                                              std::to_string(chunkBytes) + (answerAsItComes ? ", as it comes" : "");
                    EXPECT_EQ(taken.lines, expected) << where;
                    EXPECT_EQ(taken.inputEnd, c.text.size()) << where;
                    EXPECT_TRUE(taken.inOrder) << where;
                }
            }
        }
    }
}

TEST(ChunkReader, TakesOverTheBytesReadToRecogniseTheInput) {
    const std::string text = "\x1f{\"a\":1}\nsecond\nthird";
    for (const bool pipe : {false, true}) {
        testing::TestInput input(text, pipe);
        LineReader peeker(input.fd(), 100);
        ASSERT_EQ(peeker.peek(2), "\x1f{");
        ChunkReader reader(input.fd(), peeker.unread(), peeker.atEnd(), {4, 100, false, false});
        EXPECT_EQ(linesByChunks(reader, 1, 100).lines, (std::vector<std::string>{"\x1f{\"a\":1}", "second", "third"}))
            << (pipe ? "pipe" : "file");
    }
}

TEST(ChunkReader, CountsLinesWhenAskedAndThenReadsAFileInTurn) {
    testing::TestInput input("a\nb\nc\nd\ne\n", false);
    ChunkReader reader(input.fd(), "", false, {4, 100, false, true});
    EXPECT_FALSE(reader.positional());
    LineChunk chunk;
    uint64_t sequence = 0;
    std::vector<int64_t> firstLines;
    while (reader.next(chunk, sequence)) firstLines.push_back(chunk.firstLine);
    EXPECT_EQ(firstLines, (std::vector<int64_t>{1, 3, 5}));
}

// Under the thread sanitizer with the batch tests: many threads claiming at once.
TEST(BatchGroup, ThreadsClaimingChunksAtOnceGetEveryLineOnceInOrder) {
    for (const Case& c : cases()) {
        for (const bool pipe : {false, true}) {
            testing::TestInput reference(c.text, false);
            const std::vector<std::string> expected = linesByLineReader(reference.fd(), c.maxLine);
            testing::TestInput input(c.text, pipe);
            ChunkReader reader(input.fd(), "", false, {3, c.maxLine, false, false});
            const Taken taken = linesByChunks(reader, 6, c.maxLine);
            EXPECT_EQ(taken.lines, expected) << c.label << (pipe ? ", pipe" : ", file");
            EXPECT_TRUE(taken.inOrder) << c.label;
        }
    }
}

}  // namespace
}  // namespace casemix::cli
