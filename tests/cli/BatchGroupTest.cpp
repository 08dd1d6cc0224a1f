// casemix group at scale: the same results whatever the number of jobs,
// CSV extracts grouped like the JSON requests they stand for, rejected rows
// and the run's summary.

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "RunCasemix.h"

namespace casemix::testing {
namespace {

using ::testing::HasSubstr;

const std::string kExamples = std::string(CASEMIX_SOURCE_DIR) + "/examples/";

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) result.push_back(line);
    return result;
}

TEST(BatchGroup, ManyJobsWriteExactlyWhatOneJobWrites) {
    std::string mixed;
    for (const char* mode : {"apc", "acc", "pcc", "ncc", "nac", "em", "nrd"})
        mixed += readWholeFile(kExamples + mode + ".jsonl");
    std::string input;
    for (int copy = 0; copy < 40; ++copy) input += mixed + "\nnot json\n";
    const CommandResult one = runCasemix("group --quiet --jobs 1", input);
    const CommandResult eight = runCasemix("group --quiet --jobs 8", input);
    ASSERT_EQ(one.status, 3) << one.err;  // the blank and malformed lines
    ASSERT_EQ(eight.status, 3) << eight.err;
    EXPECT_EQ(one.err, eight.err) << "the faults are reported in input order";
    EXPECT_EQ(lines(one.out).size(), lines(input).size());
    EXPECT_TRUE(one.out == eight.out) << "the outputs of 1 and 8 jobs differ";
}

TEST(BatchGroup, ACsvExtractIsGroupedLikeTheJsonRequestsItStandsFor) {
    // examples/apc.csv holds spells of examples/apc.jsonl, so each of its
    // responses must be the expected response of the same spell.
    std::map<std::string, std::string> expectedById;
    const std::vector<std::string> requests = lines(readWholeFile(kExamples + "apc.jsonl"));
    const std::vector<std::string> expected = lines(readWholeFile(kExamples + "apc.expected.jsonl"));
    ASSERT_EQ(requests.size(), expected.size());
    for (size_t i = 0; i < requests.size(); ++i) {
        rapidjson::Document request;
        request.Parse(requests[i].c_str());
        if (request.HasParseError() || !request.IsObject() || !request.HasMember("Spell")) continue;
        const rapidjson::Value& spell = request["Spell"];
        if (spell.IsObject() && spell.HasMember("Id") && spell["Id"].IsString())
            expectedById[spell["Id"].GetString()] = expected[i];
    }
    std::vector<std::string> spellIds;
    const std::vector<std::string> rows = lines(readWholeFile(kExamples + "apc.csv"));
    for (size_t row = 1; row < rows.size(); ++row) {
        const std::string id = rows[row].substr(0, rows[row].find(','));
        if (spellIds.empty() || spellIds.back() != id) spellIds.push_back(id);
    }
    const CommandResult result =
        runCasemix("group --quiet --input-format csv --mode APC --spell-key SpellId '" + kExamples + "apc.csv'");
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> responses = lines(result.out);
    ASSERT_EQ(responses.size(), spellIds.size());
    for (size_t i = 0; i < spellIds.size(); ++i) {
        ASSERT_EQ(expectedById.count(spellIds[i]), 1u) << spellIds[i] << " is not a spell of examples/apc.jsonl";
        EXPECT_EQ(responses[i], expectedById[spellIds[i]]) << spellIds[i];
    }
}

TEST(BatchGroup, RejectedRowsAreReportedAndTheRunGoesOnWithStatus3) {
    const std::string csv =
        "Key,Id,Age,AEPatGroup,Invest_1,Treat_1\n"
        "a,1,30,80,01,03\n"
        "b,1,30\n"
        "c,1,30,80,01,03\n";
    const CommandResult result = runCasemix("group --input-format csv --mode EM --spell-key Key", csv);
    EXPECT_EQ(result.status, 3);
    EXPECT_THAT(result.err, HasSubstr("line 3: 3 columns where the header has 6; row skipped"));
    EXPECT_THAT(result.err, HasSubstr("rejected rows: 1"));
    const std::vector<std::string> responses = lines(result.out);
    ASSERT_EQ(responses.size(), 2u);
    EXPECT_THAT(responses[0], HasSubstr("\"Id\":\"a\""));
    EXPECT_THAT(responses[1], HasSubstr("\"Id\":\"c\""));
}

TEST(BatchGroup, TheSummaryCountsSpellsSuccessesErrorsAndHrgs) {
    const std::string input =
        "{\"Group\":\"EM\",\"Spell\":{\"Id\":\"x\",\"Episodes\":[{\"Id\":\"1\",\"Age\":\"30\",\"AEPatGroup\":\"80\","
        "\"Invest\":[\"01\"],\"Treat\":[\"03\"]}]}}\n"
        "{\"Group\":\"NONE\",\"Spell\":{\"Id\":\"y\"}}\n"
        "{\"Group\":\"EM\",\"Spell\":{\"Id\":\"z\",\"Episodes\":[{\"Id\":\"1\",\"Age\":\"30\",\"AEPatGroup\":\"80\","
        "\"Invest\":[\"01\"],\"Treat\":[\"03\"]}]}}\n";
    const std::string summaryFile = ::testing::TempDir() + "casemix_summary.json";
    const CommandResult result = runCasemix("group --quiet --summary '" + summaryFile + "'", input);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");  // quiet
    const std::vector<std::string> responses = lines(result.out);
    ASSERT_EQ(responses.size(), 3u);
    rapidjson::Document first;
    first.Parse(responses[0].c_str());
    ASSERT_TRUE(first.IsObject() && first["Episodes"].IsArray() && first["Episodes"][0].HasMember("HRG"));
    const std::string hrg = first["Episodes"][0]["HRG"].GetString();
    EXPECT_EQ(readWholeFile(summaryFile),
              "{\"records\":3,\"spells\":3,\"episodes\":2,\"successes\":2,\"rejectedRows\":0,"
              "\"faults\":0,\"faultsByKind\":{},"
              "\"errors\":{\"PLUGIN: Unknown grouping method, please use APC/ACC/PCC/NAC/EM/NCC/RENAL\":1},"
              "\"topHrgs\":[{\"HRG\":\"" + hrg + "\",\"count\":2}]}\n");
}

}  // namespace
}  // namespace casemix::testing
