// casemix explain: the library's document with --json, and an account for a
// person otherwise, from JSON lines or from one spell of a CSV extract.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "RunCasemix.h"

namespace casemix::testing {
namespace {

const std::string kExamples = std::string(CASEMIX_SOURCE_DIR) + "/examples/";

TEST(Explain, JsonHoldsTheResponseOfGroupingForEveryLine) {
    const std::string requests = readWholeFile(kExamples + "apc.jsonl");
    const CommandResult explained = runCasemix("explain --json -", requests);
    ASSERT_EQ(explained.status, 0) << explained.err;
    std::istringstream documents(explained.out), responses(readWholeFile(kExamples + "apc.expected.jsonl"));
    std::string document, response;
    int lines = 0;
    while (std::getline(responses, response)) {
        ASSERT_TRUE(std::getline(documents, document));
        EXPECT_EQ(document.substr(0, 12 + response.size()), R"({"Response":)" + response);
        ++lines;
    }
    EXPECT_GT(lines, 0);
    EXPECT_FALSE(std::getline(documents, document)) << "one document a request";
}

TEST(Explain, TextNamesStepsVerdictsAndRowsWithinAHundredColumns) {
    const CommandResult result = runCasemix(
        "explain --input-format csv --mode APC --spell-key SpellId --spell-id apc-procedure " + kExamples + "apc.csv");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("Mode APC, spell apc-procedure: HRG FF21Z, grouped"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("lookup Core1 OPCS code H011"), std::string::npos);
    EXPECT_NE(result.out.find("winner FF21Z  [TriggerAndRulesToHrg.csv:"), std::string::npos);
    EXPECT_NE(result.out.find("sets HRG = FF21Z  from TriggerAndRulesToHrg.csv:"), std::string::npos);
    EXPECT_EQ(result.out.find("apc-complication"), std::string::npos) << "only the spell picked";
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 100u) << line;
}

TEST(Explain, SaysWhenNoSpellHasTheKeyPicked) {
    const CommandResult result = runCasemix(
        "explain --input-format csv --mode APC --spell-key SpellId --spell-id nobody " + kExamples + "apc.csv");
    EXPECT_EQ(result.status, 3);
    EXPECT_NE(result.err.find("no spell has the key nobody"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace casemix::testing
