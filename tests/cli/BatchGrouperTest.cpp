// The batch pipeline in the process, with the published library: chunks of
// any size claimed by any number of threads, from a file or a pipe, give
// the output, the fault reports and the summary of one thread taking the
// input whole.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "RunCasemix.h"
#include "TestInput.h"
#include "cli/BatchGrouper.h"
#include "cli/CsvResultFormatter.h"
#include "cli/PluginLibrary.h"
#include "cli/RequestSource.h"

namespace casemix::cli {
namespace {

std::string contents(FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char block[4096];
    for (size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) text.append(block, got);
    return text;
}

struct Written {
    std::string out, diagnostics, summary;
};

// The library and a grouper on the demo tables, open for the whole test program.
const Grouper& demoGrouper() {
    static PluginLibrary library;
    static const std::unique_ptr<Grouper> grouper = [] {
        OpenStatus status;
        std::unique_ptr<Grouper> opened;
        if (library.open(CASEMIX_LIBRARY))
            opened = Grouper::open(library.api(), std::string(CASEMIX_BINARY_DIR) + "/demo-tables/", status);
        EXPECT_NE(opened, nullptr) << library.failureReason() << status.reason;
        return opened;
    }();
    return *grouper;
}

// Groups text, given as a file or through a pipe.
Written run(const std::string& text, const ResponseFormatter& formatter, BatchSettings settings, bool pipe,
            uint64_t maxLine) {
    const testing::TestInput in(text, pipe, 4000);
    FILE* out = std::tmpfile();
    FILE* diagnostics = std::tmpfile();
    GroupingSummary summary;
    BatchProgress progress;
    const JsonLinesInput input{in.fd(), "", false, pipe ? 0 : text.size(), InputEncoding::utf8, maxLine};
    const BatchOutcome outcome =
        BatchGrouper(demoGrouper(), formatter, settings).run(input, out, diagnostics, summary, progress);
    EXPECT_TRUE(outcome.ranThrough()) << outcome.failure;
    Written result{contents(out), contents(diagnostics), summary.json()};
    std::fclose(out);
    std::fclose(diagnostics);
    return result;
}

// Every mode's examples, a line longer than the limit, blank, broken and
// non-UTF-8 lines among them, and a last line without its line feed.
std::string mixedInput() {
    std::string text = "\xEF\xBB\xBF";
    for (const char* mode : {"apc", "acc", "pcc", "ncc", "nac", "em", "nrd"}) {
        text += testing::readWholeFile(std::string(CASEMIX_SOURCE_DIR) + "/examples/" + mode + ".jsonl");
        text += "\n{\"Group\":\"EM\"\n" + std::string(3000, ' ') + "x\n{\"Group\":\"EM\",\"Spell\":{\"Id\":\"caf\xE9\"}}\n";
    }
    return text + R"({"Group":"NONE","Spell":{"Id":"last"}})";
}

TEST(BatchGroup, AnyChunksOnAnyThreadsWriteWhatOneThreadWrites) {
    const std::string input = mixedInput();
    const JsonLinesFormatter lines;
    const CsvResultFormatter rows("Line", ModeOutputs{{"HRG"}, {"HRG"}});
    for (const ResponseFormatter* formatter : {static_cast<const ResponseFormatter*>(&lines),
                                               static_cast<const ResponseFormatter*>(&rows)}) {
        BatchSettings whole;
        whole.chunkBytes = input.size() * 2;
        const Written expected = run(input, *formatter, whole, false, 2000);
        EXPECT_NE(expected.diagnostics.find("over the line limit: 3001 bytes"), std::string::npos) << expected.diagnostics;
        for (const size_t chunkBytes : {size_t{1}, size_t{97}, size_t{4096}}) {
            for (const bool pipe : {false, true}) {
                BatchSettings settings;
                settings.jobs = 6;
                settings.chunkBytes = chunkBytes;
                settings.chunksPerJob = chunkBytes == 1 ? 1 : 2;
                const Written got = run(input, *formatter, settings, pipe, 2000);
                const std::string where = "chunks of " + std::to_string(chunkBytes) + (pipe ? ", pipe" : ", file");
                EXPECT_TRUE(got.out == expected.out) << where << ": the outputs differ";
                EXPECT_EQ(got.diagnostics, expected.diagnostics) << where;
                EXPECT_EQ(got.summary, expected.summary) << where;
            }
        }
    }
}

// A chunk that takes long to group holds the others back: the threads run
// ahead of it by no more than the chunks in flight, whatever the input's
// length, and what they grouped meanwhile is still written after it.
TEST(BatchGroup, ASlowChunkHoldsTheOthersBackByTheChunksInFlight) {
    const std::string lines = testing::readWholeFile(std::string(CASEMIX_SOURCE_DIR) + "/examples/em.jsonl");
    std::string input;
    while (std::count(input.begin(), input.end(), '\n') < 3000) input += lines;
    const JsonLinesFormatter formatter;
    BatchSettings whole;
    whole.chunkBytes = input.size() * 2;
    const Written expected = run(input, formatter, whole, false, 1 << 20);

    // Chunks of a line or a few: the 12 in flight hold some dozens of lines.
    constexpr int64_t kFarAhead = 200;
    std::mutex lock;
    std::condition_variable movedOn;
    int64_t furthest = 0;         // the furthest line grouped so far
    int64_t furthestWhileHeld = 0;
    BatchSettings settings;
    settings.jobs = 6;
    settings.chunkBytes = 1;
    settings.chunksPerJob = 2;
    settings.observe = [&](unsigned, const GroupingWork& work, std::string_view) {
        std::unique_lock held(lock);
        if (work.line != 1) {
            furthest = std::max(furthest, work.line);
            movedOn.notify_all();
            return;
        }
        // The first line waits for the others to run far ahead, which they
        // must not: the wait ends at its time limit.
        movedOn.wait_for(held, std::chrono::milliseconds(300), [&] { return furthest > kFarAhead; });
        furthestWhileHeld = furthest;
    };
    const Written got = run(input, formatter, settings, false, 1 << 20);
    EXPECT_GT(furthestWhileHeld, 1) << "the other threads went on grouping";
    EXPECT_LE(furthestWhileHeld, kFarAhead);
    EXPECT_TRUE(got.out == expected.out) << "the outputs differ";
    EXPECT_EQ(got.diagnostics, expected.diagnostics);
}

// Requests one by one from the lines of a text; running out of memory at
// the request numbered failAt (from 1), if given.
class LinesSource : public RequestSource {
public:
    LinesSource(const std::string& text, int64_t failAt) : text_(text), failAt_(failAt) {}
    bool next(GroupingWork& work) override {
        if (at_ >= text_.size()) return false;
        if (++line_ == failAt_) throw std::bad_alloc();
        const size_t feed = std::min(text_.find('\n', at_), text_.size());
        work = GroupingWork{};
        work.request = text_.substr(at_, feed - at_);
        work.key = std::to_string(line_);
        work.records = 1;
        work.line = line_;
        at_ = feed + 1;
        work.inputEnd = std::min(at_, text_.size());
        return true;
    }

private:
    const std::string& text_;
    const int64_t failAt_;
    size_t at_ = 0;
    int64_t line_ = 0;
};

// Memory running out while the requests are read ends the run with that
// failure, and what was claimed before it is still grouped and written, in
// order, however many threads are at work.
TEST(BatchGroup, RunningOutOfMemoryWhileReadingWritesWhatWasReadBefore) {
    std::string input;
    for (int copy = 0; copy < 20; ++copy)
        input += testing::readWholeFile(std::string(CASEMIX_SOURCE_DIR) + "/examples/em.jsonl");
    const JsonLinesFormatter formatter;
    const auto group = [&](int64_t failAt, unsigned jobs, std::string& out) {
        LinesSource source(input, failAt);
        BatchSettings settings;
        settings.jobs = jobs;
        settings.requestsPerChunk = 3;
        FILE* file = std::tmpfile();
        GroupingSummary summary;
        BatchProgress progress;
        const BatchOutcome outcome = BatchGrouper(demoGrouper(), formatter, settings).run(source, file, stderr, summary, progress);
        out = contents(file);
        std::fclose(file);
        return outcome.failure;
    };
    // The chunk being read when memory ran out (requests 199 to 201) is lost with it.
    std::string whole;
    ASSERT_EQ(group(0, 1, whole), "");
    size_t cut = 0;
    for (int line = 0; line < 198; ++line) cut = whole.find('\n', cut) + 1;
    const std::string expected = whole.substr(0, cut);
    for (const unsigned jobs : {1u, 6u}) {
        std::string out;
        EXPECT_EQ(group(201, jobs, out), "out of memory while reading the input") << jobs << " jobs";
        EXPECT_TRUE(out == expected) << jobs << " jobs: the outputs differ";
    }
}

}  // namespace
}  // namespace casemix::cli
