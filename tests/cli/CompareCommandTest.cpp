// casemix compare: the examples grouped with the demo tables and with a
// copy altered in known ways give exactly the expected changes.

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "AlteredTables.h"
#include "RunCasemix.h"
#include "cli/ComparisonRun.h"
#include "cli/InputFile.h"
#include "cli/JsonLinesSource.h"
#include "cli/LineReader.h"
#include "cli/PluginLibrary.h"

namespace casemix::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// An HRG moved by a trigger, another trigger's HRG of emergency care, and a
// trim point moved.
const std::vector<TableEdit> kEdits = {
    {"TriggerAndRulesToHrg", "Core1,OPCS,H011,TRUE,FF21Z,,TRUE,", "Core1,OPCS,H011,TRUE,FF22Z,,TRUE,"},
    {"TriggerAndRulesToHrg", "EM,Combination,I 01+T 03,TRUE,VB05Z,,TRUE,", "EM,Combination,I 01+T 03,TRUE,VB04Z,,TRUE,"},
    {"Trimpoint", "EB10A,Heart attack with complications,,5,4,9", "EB10A,Heart attack with complications,,6,4,9"},
};

// Every example request, mode by mode in name order, in a file of the
// calling test's own: tests run side by side.
std::string exampleRequests() {
    std::vector<std::string> files;
    for (const auto& file : fs::directory_iterator(std::string(CASEMIX_SOURCE_DIR) + "/examples")) {
        const std::string name = file.path().string();
        if (file.path().extension() == ".jsonl" && name.find(".expected.") == std::string::npos) files.push_back(name);
    }
    std::sort(files.begin(), files.end());
    std::string requests;
    for (const std::string& file : files) requests += readWholeFile(file);
    const std::string path = ::testing::TempDir() + "casemix_compare_examples_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".jsonl";
    writeWholeFile(path, requests);
    return path;
}

struct ModeCase {
    std::string mode;
    int spells, changed, hrgChanged, trimpointChanged;
    std::vector<std::string> migrations;  // "old>new=count", most frequent first
};

TEST(CompareCommand, FindsTheMigrationsAndChangesTheAlteredTablesCause) {
    const std::string before = alteredTableSet("compare_old", {});
    const std::string after = alteredTableSet("compare_new", kEdits);
    const std::string input = exampleRequests();
    const std::string stem = ::testing::TempDir() + "casemix_compare";
    const CommandResult result =
        runCasemix("compare -q --jobs 3 --tables '" + before + "' --tables '" + after + "' '" + input + "' --summary '" +
                       stem + ".summary.json' --changes '" + stem + ".changes.jsonl'",
                   "", kTestPassPhrase);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("           4  FF21Z -> FF22Z\n"));

    rapidjson::Document summary;
    ASSERT_FALSE(summary.Parse(readWholeFile(stem + ".summary.json").c_str()).HasParseError());
    const std::vector<ModeCase> expected = {
        {"ACC", 14, 0, 0, 0, {}},
        // Four spells move with their HRG; a fifth keeps its error HRG while an episode's moves.
        {"APC", 34, 6, 5, 6, {"FF21Z>FF22Z=4"}},
        {"EM", 14, 1, 1, 0, {"VB05Z>VB04Z=1"}},
        {"NAC", 16, 0, 0, 0, {}}, {"NCC", 9, 0, 0, 0, {}}, {"NRD", 13, 0, 0, 0, {}}, {"PCC", 7, 0, 0, 0, {}},
    };
    ASSERT_EQ(summary["modes"].Size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto& mode = summary["modes"][static_cast<rapidjson::SizeType>(i)];
        const ModeCase& want = expected[i];
        EXPECT_EQ(mode["mode"].GetString(), want.mode);
        EXPECT_EQ(mode["spells"].GetInt(), want.spells) << want.mode;
        EXPECT_EQ(mode["changed"].GetInt(), want.changed) << want.mode;
        EXPECT_EQ(mode["changes"]["HRG"].GetInt(), want.hrgChanged) << want.mode;
        EXPECT_EQ(mode["changes"]["TrimpointOrExcessBeddays"].GetInt(), want.trimpointChanged) << want.mode;
        for (const char* kind : {"Success", "UnbundledHRG", "Errors", "OtherOnly"})
            EXPECT_EQ(mode["changes"][kind].GetInt(), 0) << want.mode << " " << kind;
        std::vector<std::string> migrations;
        for (const auto& pair : mode["migrations"].GetArray())
            migrations.push_back(std::string(pair["old"].GetString()) + ">" + pair["new"].GetString() + "=" +
                                 std::to_string(pair["count"].GetInt()));
        EXPECT_EQ(migrations, want.migrations) << want.mode;
    }
    // The matrix keeps the spells that stayed: no FF21Z spell did.
    for (const auto& pair : summary["modes"][1]["matrix"].GetArray())
        EXPECT_FALSE(std::string(pair["old"].GetString()) == "FF21Z" && std::string(pair["new"].GetString()) == "FF21Z");

    // Each changed record once, in input order, with both responses.
    std::vector<std::string> changed;
    std::istringstream lines(readWholeFile(stem + ".changes.jsonl"));
    for (std::string line; std::getline(lines, line);) {
        rapidjson::Document change;
        ASSERT_FALSE(change.Parse(line.c_str()).HasParseError()) << line;
        changed.push_back(std::to_string(change["Line"].GetInt()) + " " + change["Id"].GetString());
        EXPECT_TRUE(change["Old"].IsObject() && change["New"].IsObject()) << line;
    }
    EXPECT_EQ(changed, (std::vector<std::string>{"15 apc-procedure", "16 apc-complication", "18 apc-lower-case-codes",
                                                  "35 apc-three-episodes", "38 apc-unbundled-spell",
                                                  "39 apc-episode-fault-in-spell", "49 em-pair"}));

    // The library's fingerprints are the ones the tables diff computes.
    const CommandResult diff = runCasemix("tables diff --json '" + before + "' '" + after + "'", "", kTestPassPhrase);
    rapidjson::Document tables;
    ASSERT_FALSE(tables.Parse(diff.out.c_str()).HasParseError());
    EXPECT_EQ(std::string(summary["old"]["fingerprint"].GetString()), tables["old"]["fingerprint"].GetString());
    EXPECT_EQ(std::string(summary["new"]["fingerprint"].GetString()), tables["new"]["fingerprint"].GetString());
    EXPECT_EQ(summary["tableDifferences"]["tables"][3]["changed"].GetInt(), 2);
}

TEST(CompareCommand, ChunksOfAnySizeGiveTheSameChangesInInputOrder) {
    const std::string before = alteredTableSet("chunks_old", {});
    const std::string after = alteredTableSet("chunks_new", kEdits);
    const std::string input = exampleRequests();
    cli::PluginLibrary plugin;
    ASSERT_TRUE(plugin.open(CASEMIX_LIBRARY)) << plugin.failureReason();
    cli::OpenStatus status;
    // The pass phrase is given to the groupers, not set for the whole test program.
    const char* passPhrase = "ZQ_9182hiddenxy";
    const auto oldGrouper = cli::Grouper::open(plugin.api(), before + "/", status, false, passPhrase);
    const auto newGrouper = cli::Grouper::open(plugin.api(), after + "/", status, false, passPhrase);
    ASSERT_TRUE(oldGrouper && newGrouper) << status.reason;

    std::string reference;
    for (const auto& [jobs, requestsPerJob] : std::vector<std::pair<unsigned, size_t>>{{1, 1000}, {3, 1}, {4, 2}}) {
        cli::InputFile in;
        ASSERT_TRUE(in.open(input)) << in.reason();
        cli::LineReader reader(in.fd(), 1 << 20);
        cli::JsonLinesSource source(reader, cli::InputEncoding::utf8);
        char* text = nullptr;
        size_t size = 0;
        FILE* out = open_memstream(&text, &size);
        cli::ComparisonSettings settings;
        settings.jobs = jobs;
        settings.requestsPerJob = requestsPerJob;
        cli::ComparisonTally tally;
        cli::BatchProgress done;
        EXPECT_TRUE(cli::ComparisonRun(*oldGrouper, *newGrouper, settings).run(source, out, tally, done));
        std::fclose(out);
        const std::string changes(text, size);
        std::free(text);
        EXPECT_EQ(done.records.load(), 107);
        EXPECT_EQ(tally.total().changed, 7);
        if (reference.empty()) reference = changes;
        EXPECT_EQ(changes, reference) << jobs << " jobs, " << requestsPerJob << " requests per job";
    }
}

TEST(CompareCommand, SaysWhatIsWrongWithItsArgumentsAndTables) {
    const std::string tables = alteredTableSet("compare_args", {});
    const std::string input = exampleRequests();
    const CommandResult once = runCasemix("compare --tables '" + tables + "' '" + input + "'", "", kTestPassPhrase);
    EXPECT_EQ(once.status, 2);
    EXPECT_THAT(once.err, HasSubstr("give --tables twice"));
    const std::string missing = ::testing::TempDir() + "casemix_compare_missing";
    const CommandResult absent =
        runCasemix("compare --tables '" + tables + "' --tables '" + missing + "' '" + input + "'", "", kTestPassPhrase);
    EXPECT_EQ(absent.status, 1);
    EXPECT_THAT(absent.err, HasSubstr("cannot read " + missing + "/ValidationLists.csv.enc"));
}

}  // namespace
}  // namespace casemix::testing
