// casemix tables: enciphering, deciphering, checking and synthesizing table
// sets through the command, as whoever maintains reference data uses it.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "RunCasemix.h"

namespace casemix::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

const std::vector<std::string> kTables = {"ValidationLists", "Lists",    "RuleDefs", "TriggerAndRulesToHrg",
                                          "Combination",     "Code",     "Trimpoint"};
const std::string kDemoCsv = std::string(CASEMIX_SOURCE_DIR) + "/data/demo";
const std::string kDemoTables = std::string(CASEMIX_BINARY_DIR) + "/demo-tables";
const std::string kPhrase = "CASEMIX_TABLE_PASSPHRASE=ZQ_9182hiddenxy";

std::string freshFolder(const std::string& name) {
    const std::string folder = ::testing::TempDir() + "casemix_tables_" + name;
    fs::remove_all(folder);
    return folder;
}

TEST(TablesCommand, EncipheringWhatWasDecipheredGivesTheSameFilesBack) {
    const std::string enciphered = freshFolder("enc");
    const std::string deciphered = freshFolder("dec");
    const std::string again = freshFolder("again");
    ASSERT_EQ(runCasemix("tables encipher '" + kDemoCsv + "' '" + enciphered + "'", "", kPhrase).status, 0);
    ASSERT_EQ(runCasemix("tables decipher '" + enciphered + "' '" + deciphered + "'", "", kPhrase).status, 0);
    ASSERT_EQ(runCasemix("tables encipher '" + deciphered + "' '" + again + "'", "", kPhrase).status, 0);
    for (const std::string& table : kTables) {
        const std::string original = readWholeFile(kDemoCsv + "/" + table + ".csv");
        const std::string cipher = readWholeFile(enciphered + "/" + table + ".csv.enc");
        EXPECT_NE(cipher.substr(0, 8), original.substr(0, 8)) << table;
        // The padding of the last block is line feeds, a blank line ending the table.
        const std::string plain = readWholeFile(deciphered + "/" + table + ".csv");
        EXPECT_THAT(plain, StartsWith(original)) << table;
        EXPECT_EQ(plain.find_first_not_of('\n', original.size()), std::string::npos) << table;
        EXPECT_EQ(readWholeFile(again + "/" + table + ".csv.enc"), cipher) << table;
    }
}

TEST(TablesCommand, CheckSaysPlainlyWhenTheWrongPassPhraseEmptiedEveryTable) {
    const CommandResult result =
        runCasemix("tables check '" + kDemoTables + "'", "", "CASEMIX_TABLE_PASSPHRASE=XX_0000notright");
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.out, HasSubstr("all tables empty: is the pass phrase right?"));
    EXPECT_THAT(result.out, HasSubstr("result: failed:"));
    EXPECT_THAT(result.out + result.err, Not(HasSubstr("XX_0000notright")));
}

TEST(TablesCommand, CheckNamesTheMissingTableAndTheTablesItDidNotRead) {
    const std::string folder = freshFolder("partial");
    fs::create_directories(folder);
    for (const std::string& table : kTables)
        if (table != "RuleDefs") fs::copy_file(kDemoTables + "/" + table + ".csv.enc", folder + "/" + table + ".csv.enc");
    const CommandResult result = runCasemix("tables check '" + folder + "'");
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.out, HasSubstr("RuleDefs.csv.enc               not loaded: cannot open " + folder + "/RuleDefs.csv.enc"));
    EXPECT_THAT(result.out, HasSubstr("Trimpoint.csv.enc              not read"));
    EXPECT_THAT(result.out, HasSubstr("none prepared"));
}

TEST(TablesCommand, CheckGivesEachModesStatusWithItsReasonThroughTheLibrary) {
    const std::string plain = freshFolder("no_core4_plain");
    const std::string folder = freshFolder("no_core4");
    fs::create_directories(plain);
    for (const std::string& table : kTables) fs::copy_file(kDemoCsv + "/" + table + ".csv", plain + "/" + table + ".csv");
    // The trauma component's trigger rows are gone.
    std::string triggers;
    std::istringstream rows(readWholeFile(kDemoCsv + "/TriggerAndRulesToHrg.csv"));
    for (std::string row; std::getline(rows, row);)
        if (row.rfind("Core4,", 0) != 0) triggers += row + "\n";
    std::ofstream(plain + "/TriggerAndRulesToHrg.csv", std::ios::trunc) << triggers;
    ASSERT_EQ(runCasemix("tables encipher '" + plain + "' '" + folder + "'").status, 0);

    const CommandResult result = runCasemix("tables check '" + folder + "'");
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.out, HasSubstr("APC  FAILED to prepare: trigger kind Core4/ICD is not in TriggerAndRulesToHrg.csv.enc"));
    EXPECT_THAT(result.out, HasSubstr("NAC  prepared"));
    EXPECT_THAT(result.out, HasSubstr("fingerprint: "));

    // The check asks the library it is given, like every other command.
    const CommandResult elsewhere = runCasemix("--plugin /nonexistent/libcasemix.so tables check '" + folder + "'");
    EXPECT_EQ(elsewhere.status, 1);
    EXPECT_THAT(elsewhere.err, HasSubstr("cannot load plug-in /nonexistent/libcasemix.so"));
}

TEST(TablesCommand, WithoutAPassPhraseNothingIsEnciphered) {
    // A copy of the program away from the build has no settings file beside it.
    const std::string folder = freshFolder("bare");
    fs::create_directories(folder);
    fs::copy_file(CASEMIX_EXECUTABLE, folder + "/casemix");
    const std::string out = freshFolder("bare_out");
    const CommandResult result = runCasemix("tables encipher '" + kDemoCsv + "' '" + out + "'", "",
                                            "env -u CASEMIX_TABLE_PASSPHRASE", folder + "/casemix");
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("no table pass phrase configured"));
    EXPECT_FALSE(fs::exists(out + "/Lists.csv.enc"));
}

TEST(TablesCommand, SynthesizedSetsDependOnlyOnTheSeed) {
    const std::string first = freshFolder("synth_a");
    const std::string second = freshFolder("synth_b");
    const std::string other = freshFolder("synth_c");
    ASSERT_EQ(runCasemix("tables synth --scale 1 --seed 7 --plain '" + first + "'").status, 0);
    ASSERT_EQ(runCasemix("tables synth --scale 1 --seed 7 --plain '" + second + "'").status, 0);
    ASSERT_EQ(runCasemix("tables synth --scale 1 --seed 8 --plain '" + other + "'").status, 0);
    for (const std::string& table : kTables) {
        const std::string text = readWholeFile(first + "/" + table + ".csv");
        EXPECT_FALSE(text.empty()) << table;
        EXPECT_EQ(readWholeFile(second + "/" + table + ".csv"), text) << table;
    }
    EXPECT_NE(readWholeFile(other + "/TriggerAndRulesToHrg.csv"), readWholeFile(first + "/TriggerAndRulesToHrg.csv"));
}

TEST(TablesCommand, ASynthesizedSetLoadsInFull) {
    const std::string folder = freshFolder("synth_enc");
    ASSERT_EQ(runCasemix("tables synth --scale 1 '" + folder + "'").status, 0);
    const CommandResult check = runCasemix("tables check '" + folder + "'");
    EXPECT_EQ(check.status, 0) << check.out;  // every mode prepares on it
    EXPECT_THAT(check.out, Not(HasSubstr("not loaded")));
    EXPECT_THAT(check.out, Not(HasSubstr("(failed)")));
    EXPECT_THAT(check.out, HasSubstr("TriggerAndRulesToHrg.csv.enc"));
}

}  // namespace
}  // namespace casemix::testing
