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

TEST(TablesCommand, EncipheringSealsTheSetAndASealedSetRefusesAChangedByte) {
    const std::string folder = freshFolder("sealed");
    ASSERT_EQ(runCasemix("tables encipher '" + kDemoCsv + "' '" + folder + "'", "", kPhrase).status, 0);
    const std::string manifest = readWholeFile(folder + "/manifest.json");
    EXPECT_THAT(manifest, HasSubstr("\"File\": \"TriggerAndRulesToHrg.csv.enc\""));
    EXPECT_THAT(manifest, HasSubstr("\"Fingerprint\": \""));
    const CommandResult sealed = runCasemix("tables check '" + folder + "'", "", kPhrase);
    EXPECT_EQ(sealed.status, 0);
    EXPECT_THAT(sealed.out, HasSubstr("manifest: verified"));

    std::string changed = readWholeFile(folder + "/Code.csv.enc");
    changed[changed.size() / 2] ^= 1;
    writeWholeFile(folder + "/Code.csv.enc", changed);
    const CommandResult check = runCasemix("tables check '" + folder + "'", "", kPhrase);
    EXPECT_EQ(check.status, 1);
    EXPECT_THAT(check.out, HasSubstr(folder + "/Code.csv.enc: does not match manifest.json"));
}

TEST(TablesCommand, SealWritesAManifestOnlyForAnUnsealedSetThatLoads) {
    const std::string folder = freshFolder("to_seal");
    ASSERT_EQ(runCasemix("tables encipher '" + kDemoCsv + "' '" + folder + "'", "", kPhrase).status, 0);
    const std::string written = readWholeFile(folder + "/manifest.json");

    const CommandResult again = runCasemix("tables seal '" + folder + "'", "", kPhrase);
    EXPECT_EQ(again.status, 1);
    EXPECT_THAT(again.err, HasSubstr("already seals this set"));

    fs::remove(folder + "/manifest.json");
    ASSERT_EQ(runCasemix("tables seal '" + folder + "'", "", kPhrase).status, 0);
    // The same files give the same seal but for the time.
    auto withoutTime = [](std::string text) {
        const size_t line = text.find("\"Created\"");
        text.erase(line, text.find('\n', line) - line);
        return text.substr(0, text.find("\"Seal\""));
    };
    EXPECT_EQ(withoutTime(readWholeFile(folder + "/manifest.json")), withoutTime(written));

    fs::remove(folder + "/manifest.json");
    fs::resize_file(folder + "/Lists.csv.enc", 0);
    const CommandResult broken = runCasemix("tables seal '" + folder + "'", "", kPhrase);
    EXPECT_EQ(broken.status, 1);
    EXPECT_THAT(broken.err, HasSubstr("cannot seal"));
    EXPECT_THAT(broken.err, HasSubstr("Lists.csv.enc: no row loaded"));
    EXPECT_FALSE(fs::exists(folder + "/manifest.json"));
}

TEST(TablesCommand, DecipheringWritesPlainTablesForTheOwnerOnlyAndRefusesNoise) {
    const std::string enciphered = freshFolder("dec_source");
    const std::string plain = freshFolder("dec_plain");
    const std::string noise = freshFolder("dec_noise");
    ASSERT_EQ(runCasemix("tables encipher '" + kDemoCsv + "' '" + enciphered + "'", "", kPhrase).status, 0);
    ASSERT_EQ(runCasemix("tables decipher '" + enciphered + "' '" + plain + "'", "", kPhrase).status, 0);
    for (const std::string& table : kTables) {
        const fs::perms mode = fs::status(plain + "/" + table + ".csv").permissions();
        EXPECT_EQ(mode & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write) << table;
    }
    const CommandResult wrong =
        runCasemix("tables decipher '" + enciphered + "' '" + noise + "'", "", "CASEMIX_TABLE_PASSPHRASE=XX_0000notright");
    EXPECT_EQ(wrong.status, 1);
    EXPECT_THAT(wrong.err, HasSubstr("ValidationLists.csv.enc: does not decipher to text: is the pass phrase right?"));
    EXPECT_THAT(wrong.err, Not(HasSubstr("XX_0000notright")));
    for (const std::string& table : kTables) EXPECT_FALSE(fs::exists(noise + "/" + table + ".csv")) << table;
}

}  // namespace
}  // namespace casemix::testing
