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

}  // namespace
}  // namespace casemix
