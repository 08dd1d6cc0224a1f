// After a successful preparation, requests and schema calls may run on
// several threads at once. Built with -DCASEMIX_TSAN=ON this test also shows
// any data race between them.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "DemoTables.h"
#include "plugin/Processor.h"

namespace casemix {
namespace {

std::string process(IProcessor& processor, const std::string& request, std::vector<char>& buffer) {
    processor.Process(0, request.c_str(), buffer.data(), uint32_t(buffer.size()));
    return buffer.data();
}

std::string schema(IProcessor& processor, std::vector<char>& buffer) {
    processor.GetSchema(buffer.data(), uint32_t(buffer.size()));
    return buffer.data();
}

TEST(ConcurrentGrouping, GivesEveryThreadTheSingleThreadedResponses) {
    Processor processor;
    PlainTextTables tables = testing::demoTables();
    processor.prepareFrom(tables);
    ASSERT_TRUE(processor.lastPrepareOutcome().tablesLoaded) << processor.lastPrepareError();

    std::vector<std::string> requests = testing::exampleRequests();
    for (const char* code : {"APC", "ACC", "PCC", "NCC", "NAC", "EM", "NRD"})
        requests.push_back(std::string(R"({"Group":")") + code +
                           R"(","Spell":{"Id":"S","Episodes":[{"Id":"1","Age":"40","SEX":"1","Diagnosis":["A099"],"Procedure":["W371"]},{"Id":"2"}]}})");
    requests.push_back("not json");

    std::vector<char> buffer(1 << 20);
    std::vector<std::string> expected;
    for (const std::string& request : requests) expected.push_back(process(processor, request, buffer));
    const std::string expectedSchema = schema(processor, buffer);

    const unsigned threads = 8;
    const int rounds = 5;
    std::atomic<int> mismatches{0};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            std::vector<char> own(1 << 20);
            for (int round = 0; round < rounds; ++round)
                for (size_t i = 0; i < requests.size(); ++i) {
                    // Threads walk the requests from different starting points.
                    const size_t k = (i + t * 7) % requests.size();
                    if (process(processor, requests[k], own) != expected[k]) ++mismatches;
                    if (k % 5 == 0 && schema(processor, own) != expectedSchema) ++mismatches;
                }
        });
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(mismatches.load(), 0);
}

// Preparing again while other threads group swaps the tables in whole: a call
// under way finishes on the tables it started with, so every response is one
// of the two table sets' answers, and nothing is freed under a caller.
TEST(ConcurrentGrouping, PreparingAgainWhileGroupingGivesOneSetsAnswerOrTheOthers) {
    PlainTextTables demo = testing::demoTables();
    PlainTextTables altered = testing::demoTables();
    // Another trim point for every HRG changes the answers of most APC requests.
    std::string& trimpoints = altered.files["Trimpoint.csv.enc"];
    for (size_t at = trimpoints.find(",1"); at != std::string::npos; at = trimpoints.find(",1", at + 2))
        trimpoints[at + 1] = '2';

    const std::vector<std::string> requests = testing::exampleRequests();
    std::vector<char> buffer(1 << 20);
    std::vector<std::string> first, second;
    Processor processor;
    ASSERT_TRUE(processor.prepareFrom(altered)) << processor.lastPrepareError();
    for (const std::string& request : requests) second.push_back(process(processor, request, buffer));
    ASSERT_TRUE(processor.prepareFrom(demo)) << processor.lastPrepareError();
    for (const std::string& request : requests) first.push_back(process(processor, request, buffer));
    ASSERT_NE(first, second);

    std::atomic<bool> stop{false};
    std::atomic<int> strangers{0};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < 8; ++t)
        workers.emplace_back([&, t] {
            std::vector<char> own(1 << 20);
            for (size_t i = t; !stop.load(); ++i) {
                const size_t k = i % requests.size();
                const std::string response = process(processor, requests[k], own);
                if (response != first[k] && response != second[k]) ++strangers;
            }
        });
    for (int round = 0; round < 20; ++round) processor.prepareFrom(round % 2 == 0 ? altered : demo);
    stop.store(true);
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(strangers.load(), 0);
}

}  // namespace
}  // namespace casemix
