// casemix group never fails silently: input it cannot read is refused with
// the reason, every line answered "{}" is reported with its number and
// counted, extracts as real systems write them are read or explained, and
// on a pipe each request is answered before the next one is sent.

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "Coprocess.h"
#include "RunCasemix.h"

namespace casemix::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::chrono_literals;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) result.push_back(line);
    return result;
}

std::string temporaryFile(const std::string& name, const std::string& text) {
    // Each test process writes its own: ctest runs the cases in parallel.
    const std::string path = ::testing::TempDir() + "casemix_faults_" + std::to_string(getpid()) + "_" + name;
    writeWholeFile(path, text);
    return path;
}

const std::string kEmergency =
    R"({"Group":"EM","Spell":{"Id":"ok","Episodes":[{"Id":"1","Age":"30","AEPatGroup":"80","Invest":["01"],"Treat":["03"]}]}})";

struct RefusedInput {
    const char* label;
    std::string arguments;
    std::string reason;
};

void PrintTo(const RefusedInput& c, std::ostream* out) { *out << c.label; }

class RefusedInputs : public ::testing::TestWithParam<RefusedInput> {};

TEST_P(RefusedInputs, AreAUsageErrorWithTheReason) {
    const CommandResult result = runCasemix(GetParam().arguments, kEmergency + "\n");
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err, HasSubstr(GetParam().reason));
}

// A gzip file: its two magic bytes and a little more.
const std::string kGzipFile = temporaryFile("requests.jsonl.gz", std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00", 8));

INSTANTIATE_TEST_SUITE_P(
    Inputs, RefusedInputs,
    ::testing::Values(
        RefusedInput{"Folder", "group '" + ::testing::TempDir() + "'", "is a folder, not a file of requests"},
        RefusedInput{"MissingFile", "group no-such-file.jsonl", "cannot open no-such-file.jsonl: No such file"},
        RefusedInput{"GzipFile", "group '" + kGzipFile + "'", "is gzip-compressed; decompress it first: zcat"},
        RefusedInput{"SemicolonExtract", "group --input-format csv --mode APC --spell-key SpellId '" +
                                             temporaryFile("semicolons.csv", "SpellId;Id;Age\ns;1;40\n") + "'",
                     "the header is one column holding ';': for an extract separated by it, give --delimiter ';'"},
        RefusedInput{"MisspeltColumnWhenStrict",
                     "group --strict --input-format csv --mode APC --spell-key SpellId '" +
                         temporaryFile("misspelt.csv", "SpellId,Id,Diagnosis1\ns,1,A01\n") + "'",
                     "Diagnosis1: not an item of APC; did you mean Diagnosis_1?"},
        RefusedInput{"BadDelimiter", "group --delimiter ';;'", "--delimiter takes one character"}),
    [](const ::testing::TestParamInfo<RefusedInput>& info) { return std::string(info.param.label); });

TEST(GroupInput, ClosedStandardInputIsAnErrorNotAnEmptyRun) {
    Coprocess casemix(CASEMIX_EXECUTABLE, {"group"}, true);
    ASSERT_TRUE(casemix.started());
    std::string errors;
    EXPECT_EQ(casemix.wait(20s, &errors), 2);
    EXPECT_THAT(errors, HasSubstr("standard input is closed"));
}

// Every kind of faulty line in one input: each still gets one valid JSON
// line, is reported by its number and counted by its kind.
TEST(GroupFaults, EveryFaultyLineIsAnsweredEmptyReportedAndCounted) {
    const std::string longId(3000, 'x');
    const std::string input =
        "\xEF\xBB\xBF" + kEmergency + "\n" +                                         // 1: a byte order mark first
        "\n" +                                                                        // 2
        "{\"Group\":\"EM\",\"Spell\":{\"Id\":\"" + std::string(5000, 'y') + "\"}}\n" +  // 3: over --max-line
        "{\"Group\":\"NONE\",\"Spell\":{\"Episodes\":[{\"Id\":\"" + longId + "\"}]}}\n" +  // 4: over --max-response
        "{\"Group\":\"EM\",\"Spell\":{\"Id\":\"caf\xE9\"}}\n" +                       // 5: Latin-1, not UTF-8
        "{\"Group\":\"EM\"\n" +                                                       // 6: cut short
        kEmergency + "\n";                                                            // 7
    const std::string summaryFile = ::testing::TempDir() + "casemix_faults_summary.json";
    const CommandResult result =
        runCasemix("group --jobs 3 --max-line 4000 --max-response 2000 --summary '" + summaryFile + "'", input);
    EXPECT_EQ(result.status, 3) << result.err;
    const std::vector<std::string> responses = lines(result.out);
    ASSERT_EQ(responses.size(), 7u) << result.out;
    for (size_t i = 1; i < 6; ++i) EXPECT_EQ(responses[i], "{}") << "line " << i + 1;
    EXPECT_EQ(responses[0], responses[6]);
    EXPECT_THAT(responses[0], HasSubstr("\"Success\":true"));
    EXPECT_THAT(result.err, HasSubstr("casemix: line 2: blank line; answered {}\n"
                                      "casemix: line 3: over the line limit: 5032 bytes, the limit is 4000 (--max-line); answered {}\n"
                                      "casemix: line 4: over the response limit: a response of "));
    EXPECT_THAT(result.err, HasSubstr(" bytes is over the limit of 2000 (--max-response); answered {}\n"
                                      "casemix: line 5: not valid UTF-8: byte 33 (for Latin-1 input, --encoding latin1); answered {}\n"
                                      "casemix: line 6: not a groupable request: not valid JSON: "));
    EXPECT_THAT(result.err, Not(HasSubstr("line 1:")));
    EXPECT_THAT(readWholeFile(summaryFile),
                HasSubstr("\"faults\":5,\"faultsByKind\":{\"blank line\":1,\"not a groupable request\":1,"
                          "\"not valid UTF-8\":1,\"over the line limit\":1,\"over the response limit\":1}"));
}

TEST(GroupFaults, Latin1InputIsConvertedWhenNamed) {
    const CommandResult result =
        runCasemix("group --quiet --encoding latin1", "{\"Group\":\"NONE\",\"Spell\":{\"Episodes\":[{\"Id\":\"caf\xE9\"}]}}\n");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("\"Id\":\"caf\xC3\xA9\""));
}

TEST(GroupExtracts, ASemicolonExtractWithAMisspeltColumnGroupsAndNamesTheColumn) {
    const std::string extract = "SpellId;Id;Age;AEPatGroup;Invest_1;Treat1\na;1;30;80;01;03\n";
    const CommandResult result =
        runCasemix("group --input-format csv --output-format csv --mode em --spell-key SpellId --delimiter ';'", extract);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.err, HasSubstr("casemix: Treat1: not an item of EM; did you mean Treat_1?\n"));
    const std::vector<std::string> rows = lines(result.out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_THAT(rows[0], ::testing::StartsWith("SpellId,Id,Success,"));
    EXPECT_THAT(rows[0], HasSubstr(",Spell.Success,"));
    EXPECT_THAT(rows[1], ::testing::StartsWith("a,1,"));
}

TEST(GroupExtracts, AnUnclosedQuoteFailsTheRunNamingWhereItOpened) {
    const std::string extract = "Key,Id,Age\na,1,30\nb,1,\"30\nc,1,30\nd,1,30\n";
    const CommandResult result = runCasemix("group --quiet --input-format csv --mode EM --spell-key Key", extract);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_THAT(result.err, HasSubstr("line 3: a quote opened here is never closed; it swallowed 3 lines (22 bytes) "
                                      "to the end of the input; row skipped"));
    EXPECT_EQ(lines(result.out).size(), 1u);  // spell a
}

// A program on the other end of two pipes sends a request and waits for its
// answer before it sends the next: each must come without end of input.
TEST(GroupOnAPipe, AnswersEachRequestBeforeTheNextIsSent) {
    for (const char* option : {"", "--line-buffered"}) {
        std::vector<std::string> arguments{"group", "--quiet"};
        if (*option != '\0') arguments.emplace_back(option);
        Coprocess casemix(CASEMIX_EXECUTABLE, arguments);
        ASSERT_TRUE(casemix.started());
        for (int round = 0; round < 3; ++round) {
            const std::string id = "pipe-" + std::to_string(round);
            std::string request = kEmergency;
            request.replace(request.find("\"ok\""), 4, "\"" + id + "\"");
            ASSERT_TRUE(casemix.write(request + "\n"));
            std::string answer;
            ASSERT_TRUE(casemix.readLine(answer, 20s)) << option << ": no answer to request " << round;
            EXPECT_THAT(answer, HasSubstr("\"Id\":\"" + id + "\"")) << option;
        }
        casemix.endInput();
        EXPECT_EQ(casemix.wait(20s), 0) << option;
    }
}

TEST(GroupJobs, TheDefaultFollowsTheProcessorsTheProcessMayUse) {
    const CommandResult result = runCasemix("group", kEmergency + "\n", "taskset -c 0");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.err, HasSubstr("\n1 jobs, "));
}

}  // namespace
}  // namespace casemix::testing
