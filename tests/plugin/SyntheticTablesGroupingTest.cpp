// The synthetic table set prepares every mode, and the synthetic requests of
// each mode group on it without a data error: what the scale benchmarks
// rely on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/Processor.h"
#include "tablefiles/SyntheticTables.h"

namespace casemix {
namespace {

class SyntheticTablesGrouping : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        processor_ = new Processor();
        PlainTextTables tables = synthesizeTables({1.0, 1});
        prepared_ = processor_->prepareFrom(tables);
    }
    static void TearDownTestSuite() {
        delete processor_;
        processor_ = nullptr;
    }

    static Processor* processor_;
    static bool prepared_;
};

Processor* SyntheticTablesGrouping::processor_ = nullptr;
bool SyntheticTablesGrouping::prepared_ = false;

TEST_F(SyntheticTablesGrouping, EveryModePrepares) {
    EXPECT_TRUE(prepared_) << processor_->lastPrepareError();
    const PrepareOutcome& outcome = processor_->lastPrepareOutcome();
    EXPECT_EQ(outcome.modes.size(), 7u);
    for (const ModePrepareResult& mode : outcome.modes) EXPECT_TRUE(mode.prepared) << mode.code;
}

struct RequestCase {
    const char* mode;
    size_t count;
    size_t records;  // 0: 1 to 5
};

TEST_F(SyntheticTablesGrouping, RequestsOfEveryModeGroupWithoutErrors) {
    ASSERT_TRUE(prepared_) << processor_->lastPrepareError();
    const std::vector<RequestCase> cases = {
        {"APC", 300, 0}, {"APC", 3, 87}, {"ACC", 100, 0}, {"PCC", 100, 0}, {"PCC", 3, 99}, {"NCC", 100, 0},
        {"NCC", 3, 99},  {"NAC", 300, 0}, {"EM", 300, 0}, {"NRD", 300, 0},
    };
    std::vector<char> buffer(4 << 20);
    for (const RequestCase& c : cases) {
        SyntheticRequestOptions options;
        options.mode = c.mode;
        options.count = c.count;
        options.records = c.records;
        const std::vector<std::string> requests = syntheticRequests(options);
        ASSERT_EQ(requests.size(), c.count) << c.mode;
        size_t failed = 0;
        for (const std::string& request : requests) {
            const uint32_t written = processor_->Process(0, request.c_str(), buffer.data(), uint32_t(buffer.size()));
            const std::string response(buffer.data(), written);
            const bool clean = response.starts_with("{\"Success\":true") &&
                               response.find("\"Errors\"") == std::string::npos &&
                               response.find("\"Success\":false") == std::string::npos;
            // One fault shown in full is enough to find its cause.
            if (!clean && failed++ == 0) ADD_FAILURE() << c.mode << "\n" << request << "\n" << response;
        }
        EXPECT_EQ(failed, 0u) << c.mode << " requests of " << c.records << " records that did not group cleanly";
    }
}

// The set also holds invalid primary diagnoses (one code in 25, "Y000"
// the first), so a grouping fault still shows on it.
TEST_F(SyntheticTablesGrouping, AnInvalidPrimaryDiagnosisIsReported) {
    ASSERT_TRUE(prepared_) << processor_->lastPrepareError();
    SyntheticRequestOptions options;
    options.mode = "APC";
    options.records = 1;
    std::string request = syntheticRequests(options).front();
    const size_t diagnosis = request.find("\"Diagnosis\":[\"") + 14;
    request.replace(diagnosis, request.find('"', diagnosis) - diagnosis, "Y000");
    std::vector<char> buffer(1 << 16);
    const uint32_t written = processor_->Process(0, request.c_str(), buffer.data(), uint32_t(buffer.size()));
    const std::string response(buffer.data(), written);
    EXPECT_TRUE(response.starts_with("{\"Success\":false")) << response;
    EXPECT_NE(response.find("\"HRG\":\"UZ01Z\""), std::string::npos) << response;
}

}  // namespace
}  // namespace casemix
