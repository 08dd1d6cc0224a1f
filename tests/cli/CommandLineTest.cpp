// The casemix command as its users see it: exit statuses, messages, and
// grouping through the published library with the demo tables.

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "RunCasemix.h"

namespace casemix::testing {
namespace {

using ::testing::HasSubstr;

struct CommandCase {
    const char* label;
    std::string arguments;
    std::string input;
    int status;
    std::string outContains;  // "" checks nothing
    std::string errContains;
};

void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.label; }

class CommandLine : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandLine, ExitsWithItsStatusAndSaysWhy) {
    const CommandCase& c = GetParam();
    const CommandResult result = runCasemix(c.arguments, c.input);
    EXPECT_EQ(result.status, c.status) << "stdout: " << result.out << "\nstderr: " << result.err;
    EXPECT_THAT(result.out, HasSubstr(c.outContains));
    EXPECT_THAT(result.err, HasSubstr(c.errContains));
}

const std::string kMissingTables = std::string(CASEMIX_BINARY_DIR) + "/no-such-tables";

INSTANTIATE_TEST_SUITE_P(
    Statuses, CommandLine,
    ::testing::Values(
        CommandCase{"NoCommand", "", "", 2, "", "A subcommand is required"},
        CommandCase{"UnknownOption", "group --no-such-option", "", 2, "", "no-such-option"},
        CommandCase{"TablesWithoutAction", "tables", "", 2, "", ""},
        CommandCase{"CheckWithoutFolder", "tables check", "", 2, "", "DIR"},
        CommandCase{"SynthWithoutScale", "tables synth out", "", 2, "", "--scale"},
        CommandCase{"SynthRequestCountWithoutFile", "tables synth --scale 1 --requests-count 5 out", "", 2, "",
                    "--requests"},
        CommandCase{"SynthRequestsOfAnUnknownMode", "tables synth --scale 1 --requests r --requests-mode XYZ out", "", 2,
                    "", "XYZ"},
        CommandCase{"MissingInputFile", "group no-such-requests.jsonl", "", 2, "", "no-such-requests.jsonl"},
        CommandCase{"CsvInputWithoutSpellKey", "group --input-format csv --mode APC", "", 2, "", "--spell-key"},
        CommandCase{"CsvOutputWithoutMode", "group --output-format csv", "", 2, "", "--mode"},
        CommandCase{"UnknownFormat", "group --input-format xml", "", 2, "", "xml"},
        CommandCase{"ZeroJobs", "group --jobs 0", "", 2, "", "--jobs"},
        CommandCase{"CsvOutputOfAnUnknownMode", "group --output-format csv --mode XYZ", "", 2, "",
                    "unknown mode XYZ; the tables prepare APC, NAC, EM, ACC, NCC, PCC, NRD"},
        CommandCase{"JsonOutputOfAnUnknownMode", "group --mode XYZ", "", 2, "", "unknown mode XYZ"},
        CommandCase{"HelpOfTheCommand", "--help", "", 0, "group", ""},
        CommandCase{"HelpOfGroup", "group --help", "", 0, "--tables", ""},
        CommandCase{"HelpOfSchema", "schema --help", "", 0, "--pretty", ""},
        CommandCase{"HelpOfTablesCheck", "tables check --help", "", 0, "DIR", ""},
        CommandCase{"HelpOfTablesSynth", "tables synth --help", "", 0, "--seed", ""},
        CommandCase{"PluginThatIsNoLibrary", std::string("--plugin '") + CASEMIX_SOURCE_DIR + "/README.md' info", "", 1,
                    "", "cannot load plug-in"},
        // The folder is named as given, with the separator the host adds.
        CommandCase{"MissingTablesFolder", "group --tables '" + kMissingTables + "'", "{}\n", 1, "",
                    "preparation failed with the tables in " + kMissingTables + "/: cannot open " + kMissingTables +
                        "/ValidationLists.csv.enc"},
        CommandCase{"CheckOfMissingFolder", "tables check '" + kMissingTables + "'", "", 1,
                    "not loaded: cannot open " + kMissingTables + "/ValidationLists.csv.enc", ""},
        CommandCase{"InfoNamesThePlugin", "info", "", 0, "name: QX_2021", ""},
        CommandCase{"CheckOfDemoTables", std::string("tables check '") + CASEMIX_BINARY_DIR + "/demo-tables'", "", 0,
                    "result: ready", ""}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.label); });

TEST(Group, AnswersEveryLineInOrderAndReportsThoseAnsweredEmpty) {
    const std::string input =
        "{\"Group\":\"NONE\",\"Spell\":{\"Id\":\"a\",\"Episodes\":[{\"Id\":\"1\"}]}}\n"
        "\n"
        "not json\n"
        "{\"Group\":\"NONE\",\"Spell\":{\"Id\":\"b\"}}";  // the last line has no line feed
    const CommandResult result = runCasemix("group -", input);
    EXPECT_EQ(result.status, 3) << result.err;
    EXPECT_THAT(result.err, HasSubstr("line 2: blank line; answered {}\n"));
    EXPECT_THAT(result.err, HasSubstr("line 3: not a groupable request: not valid JSON: Invalid value. (byte 2); answered {}\n"));
    EXPECT_THAT(result.err, HasSubstr("answered {} for a fault: 2\n"));
    const std::string unknown =
        "\"Errors\":[{\"Field\":\"PLUGIN\",\"Message\":\"Unknown grouping method, please use "
        "APC/ACC/PCC/NAC/EM/NCC/RENAL\",\"Value\":\"\",\"Index\":\"\",\"Section\":\"episode\"}]";
    EXPECT_EQ(result.out, "{\"Success\":false," + unknown + ",\"Episodes\":[{\"Id\":\"1\",\"Success\":false}]}\n"
                          "{}\n"
                          "{}\n"
                          "{\"Success\":false," + unknown + ",\"Episodes\":[]}\n");
}

TEST(Group, SurvivesRequestsNested100000LevelsDeep) {
    const std::string open(100000, '['), close(100000, ']');
    const std::string deepValid = "{\"Group\":\"EM\",\"Spell\":{\"Id\":\"deep\",\"Deep\":" + open + close + "}}";
    const std::string deepInvalid = "{\"Group\":\"EM\",\"Spell\":{\"Deep\":" + open + "}}";
    const CommandResult result = runCasemix("group --quiet", deepValid + "\n" + deepInvalid + "\n");
    EXPECT_EQ(result.status, 3) << result.err;
    EXPECT_THAT(result.err, HasSubstr("line 2: not a groupable request: not valid JSON"));
    EXPECT_EQ(result.out, "{\"Success\":true,\"Id\":\"deep\",\"Episodes\":[]}\n{}\n");
}

TEST(Group, GrowsTheBufferForAResponseLongerThanItsFirstSize) {
    // The episode's Id comes back in the response: 300,000 characters do not
    // fit the host's first buffer.
    const std::string longId(300000, 'x');
    const std::string request = "{\"Group\":\"NONE\",\"Spell\":{\"Episodes\":[{\"Id\":\"" + longId + "\"}]}}\n";
    const CommandResult result = runCasemix("group", request + request);
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string line = result.out.substr(0, result.out.find('\n') + 1);
    EXPECT_THAT(line, HasSubstr("[{\"Id\":\"" + longId + "\","));
    EXPECT_EQ(line.substr(line.size() - 3), "]}\n");
    EXPECT_EQ(result.out, line + line);
}

TEST(Schema, PrettyAndCompactFormsHoldTheSameDocument) {
    const CommandResult compact = runCasemix("schema");
    const CommandResult pretty = runCasemix("schema --pretty");
    ASSERT_EQ(compact.status, 0) << compact.err;
    ASSERT_EQ(pretty.status, 0) << pretty.err;
    EXPECT_THAT(compact.out, ::testing::StartsWith("{\"SchemaHeader\":{\"Format\":\"SpellEpisode\",\"Version\":\"1.4\"}"));
    std::string squeezed;
    bool inString = false;
    for (size_t i = 0; i < pretty.out.size(); ++i) {
        const char c = pretty.out[i];
        if (c == '"' && (i == 0 || pretty.out[i - 1] != '\\')) inString = !inString;
        if (inString || (c != ' ' && c != '\n')) squeezed += c;
    }
    EXPECT_EQ(squeezed + "\n", compact.out);
}

}  // namespace
}  // namespace casemix::testing
