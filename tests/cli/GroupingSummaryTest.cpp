// The run's summary reads each response with a light scanner, and with the
// full parser only when the scanner cannot follow it: the figures are the
// same either way, for every response the library writes and for texts it
// should never write.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RunCasemix.h"
#include "cli/GroupingSummary.h"

namespace casemix::cli {
namespace {

// The response with a member the scanner does not follow (an escape), which
// changes none of the figures: it goes to the full parser.
std::string forParser(const std::string& response) {
    const size_t close = response.rfind('}');
    if (close == std::string::npos) return response;
    const bool empty = response.find_first_not_of(" {", 0) == close;
    return response.substr(0, close) + (empty ? "" : ",") + "\"Escaped\":\"\\u0041\"" + response.substr(close);
}

TEST(GroupingSummary, CountsEveryExampleResponseAsTheFullParserDoes) {
    GroupingSummary scanned, parsed;
    for (const char* mode : {"apc", "acc", "pcc", "ncc", "nac", "em", "nrd"}) {
        std::istringstream lines(testing::readWholeFile(std::string(CASEMIX_SOURCE_DIR) + "/examples/" + mode +
                                                        ".expected.jsonl"));
        for (std::string response; std::getline(lines, response);) {
            scanned.add(response, 1);
            parsed.add(forParser(response), 1);
        }
    }
    EXPECT_GT(scanned.successes(), 0);
    EXPECT_EQ(scanned.json(), parsed.json());
}

// A summary nobody will see counts only what the run's exit status and
// its records per second are made of, as a reading one does.
TEST(GroupingSummary, OneThatDoesNotReadResponsesCountsWhatTheExitStatusNeeds) {
    GroupingSummary reading, notReading(false);
    for (GroupingSummary* summary : {&reading, &notReading}) {
        summary->add(R"({"Success":true,"HRG":"S1","Episodes":[{"Id":"1"}]})", 2);
        summary->addFault("not a groupable request");
        summary->add("{}", 1);
        summary->addRejected(3);
    }
    EXPECT_FALSE(notReading.readsResponses());
    EXPECT_EQ(notReading.records(), reading.records());
    EXPECT_EQ(notReading.spells(), reading.spells());
    EXPECT_EQ(notReading.faults(), reading.faults());
    EXPECT_EQ(notReading.rejected(), reading.rejected());
    EXPECT_EQ(reading.successes(), 1);
    EXPECT_EQ(notReading.successes(), 0);
}

TEST(GroupingSummary, ReadsTextsTheScannerCannotFollowWithTheFullParser) {
    struct Case {
        const char* label;
        std::string response;
        std::string figures;  // the summary's JSON from "successes" to the end, without faults and rejected rows
    };
    const std::string none = "\"errors\":{},\"topHrgs\":[]}\n";
    const std::vector<Case> cases = {
        {"a spell's HRG counts, not its episodes'",
         R"({"Success":true,"HRG":"S1","Episodes":[{"Id":"1","HRG":"E1"},{"Id":"2","HRG":"E2"}]})",
         "\"episodes\":2,\"successes\":1,\"errors\":{},\"topHrgs\":[{\"HRG\":\"S1\",\"count\":1}]}\n"},
        {"episodes' HRGs without one for the spell",
         R"({"Success":false,"Episodes":[{"Id":"1","HRG":"E1","Errors":[{"Field":"Age","Message":"m"}]},{"HRG":"E1"}]})",
         "\"episodes\":2,\"successes\":0,\"errors\":{\"Age: m\":1},\"topHrgs\":[{\"HRG\":\"E1\",\"count\":2}]}\n"},
        {"a spell error without a field", R"({"Errors":[{"Message":"no field"}],"Success":true})",
         "\"episodes\":0,\"successes\":1,\"errors\":{\"no field\":1},\"topHrgs\":[]}\n"},
        {"an escaped HRG", R"({"HRG":"A\u0031","Success":true})",
         "\"episodes\":0,\"successes\":1,\"errors\":{},\"topHrgs\":[{\"HRG\":\"A1\",\"count\":1}]}\n"},
        {"numbers, nulls and text after the response", R"({"N":-0.5,"M":12e-3,"Z":null,"Success":true} and more)",
         "\"episodes\":0,\"successes\":1," + none},
        {"a number too large: counted as far as it goes", R"({"M":1e400,"Success":true})",
         "\"episodes\":0,\"successes\":0," + none},
        {"cut short: counted as far as it goes", R"({"Success":true,"HRG":"A1","Episodes":[{"Id")",
         "\"episodes\":1,\"successes\":1,\"errors\":{},\"topHrgs\":[{\"HRG\":\"A1\",\"count\":1}]}\n"},
        {"a leading zero", R"({"Success":true,"N":01,"HRG":"A1"})", "\"episodes\":0,\"successes\":1," + none},
        {"a control character in a text", "{\"Success\":true,\"HRG\":\"A\x01\"}", "\"episodes\":0,\"successes\":1," + none},
        {"texts whose end lies past their first sixteen bytes",
         R"({"HRG":"ABCDEFGHIJKLMNOP","Success":true,"Episodes":[{"HRG":"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"}]})",
         "\"episodes\":1,\"successes\":1,\"errors\":{},\"topHrgs\":[{\"HRG\":\"ABCDEFGHIJKLMNOP\",\"count\":1}]}\n"},
        {"an escape past the first sixteen bytes of a text",
         R"({"Success":true,"HRG":"ABCDEFGHIJKLMNOPQRS\u0031TUVWXYZABCDEFGHIJ"})",
         "\"episodes\":0,\"successes\":1,\"errors\":{},\"topHrgs\":[{\"HRG\":\"ABCDEFGHIJKLMNOPQRS1TUVWXYZABCDEFGHIJ\","
         "\"count\":1}]}\n"},
        {"a control character past the first sixteen bytes of a text",
         "{\"Success\":true,\"HRG\":\"ABCDEFGHIJKLMNOPQRS\x01TUVWXYZABCDEFGHIJ\"}", "\"episodes\":0,\"successes\":1," + none},
        {"not an object", R"(["Success",true])", "\"episodes\":0,\"successes\":0," + none},
        {"empty", "", "\"episodes\":0,\"successes\":0," + none},
    };
    for (const Case& c : cases) {
        GroupingSummary summary;
        summary.add(c.response, 1);
        const std::string text = summary.json();
        const size_t from = text.find("\"episodes\""), rejected = text.find(",\"rejectedRows\""),
                     errors = text.find(",\"errors\"");
        EXPECT_EQ(text.substr(from, rejected - from) + text.substr(errors), c.figures) << c.label;
    }
}

}  // namespace
}  // namespace casemix::cli
