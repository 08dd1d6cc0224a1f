// Where the casemix program finds its tables and settings when it is not
// told: the environment, the settings file beside the library, the demo
// tables; what it says when a settings file is unsafe or nothing is found.
// Each case runs a copy of the program with a library and settings file of
// its own folder, so that the build's demo tables are not found beside it.

#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "RunCasemix.h"
#include "casemix/casemix.h"

namespace casemix::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

struct LookupCase {
    const char* label;
    std::string settings;  // casemix.conf beside the library; {PHRASE} is the demo tables' pass phrase
    mode_t mode;
    std::string environment;
    std::string arguments;  // {F} is the case's folder
    int status;
    std::string outContains;
    std::string errContains;
};

void PrintTo(const LookupCase& c, std::ostream* out) { *out << c.label; }

std::string replaced(std::string text, const std::string& mark, const std::string& value) {
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
        text.replace(at, mark.size(), value);
    return text;
}

// The pass phrase of the demo tables, from the settings file the build puts beside the library.
std::string demoPassPhrase() {
    std::smatch match;
    const std::string settings = readWholeFile(std::string(CASEMIX_BINARY_DIR) + "/casemix.conf");
    return std::regex_search(settings, match, std::regex("tablePassPhrase = (\\S+)")) ? match[1].str() : "";
}

class SettingsLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(SettingsLookup, FindsTheTablesOrSaysWhereItLooked) {
    const LookupCase& c = GetParam();
    const std::string folder = ::testing::TempDir() + "casemix_lookup_" + c.label;
    fs::remove_all(folder);
    fs::create_directories(folder + "/bin");
    fs::create_directories(folder + "/lib");
    fs::copy_file(CASEMIX_EXECUTABLE, folder + "/bin/casemix");
    fs::create_symlink(CASEMIX_LIBRARY, folder + "/lib/libcasemix.so");
    fs::create_directory_symlink(std::string(CASEMIX_BINARY_DIR) + "/demo-tables", folder + "/tables");
    const std::string settings = folder + "/lib/casemix.conf";
    writeWholeFile(settings, replaced(c.settings, "{PHRASE}", demoPassPhrase()));
    ASSERT_EQ(chmod(settings.c_str(), c.mode), 0);

    const CommandResult result = runCasemix("--plugin '" + folder + "/lib/libcasemix.so' " + replaced(c.arguments, "{F}", folder),
                                            "", "env -u CASEMIX_TABLES -u CASEMIX_TABLE_PASSPHRASE " + replaced(c.environment, "{F}", folder),
                                            folder + "/bin/casemix");
    EXPECT_EQ(result.status, c.status) << "stdout: " << result.out << "\nstderr: " << result.err;
    EXPECT_THAT(result.out, HasSubstr(replaced(c.outContains, "{F}", folder)));
    EXPECT_THAT(result.err, HasSubstr(replaced(c.errContains, "{F}", folder)));
}

INSTANTIATE_TEST_SUITE_P(
    Places, SettingsLookup,
    ::testing::Values(
        LookupCase{"TablesKeyIsReadFromTheFilesFolder", "tablePassPhrase = {PHRASE}\ntables = ../tables\n", 0640, "",
                   "version", 0, "tables: {F}/lib/../tables/ ({F}/lib/casemix.conf)", ""},
        LookupCase{"TablesKeyPreparesTheLibrary", "tablePassPhrase = {PHRASE}\ntables = ../tables\n", 0640, "", "info",
                   0, "APC", ""},
        LookupCase{"VariableWinsOverTheFile", "tablePassPhrase = {PHRASE}\ntables = /nonexistent/\n", 0640,
                   "CASEMIX_TABLES={F}/tables", "group", 0, "", ""},
        LookupCase{"GivenFolderWinsOverAll", "tablePassPhrase = {PHRASE}\ntables = /nonexistent/\n", 0640,
                   "CASEMIX_TABLES=/nonexistent/", "info --tables {F}/tables", 0, "APC", ""},
        LookupCase{"NothingFoundListsThePlaces", "tablePassPhrase = {PHRASE}\n", 0640, "", "info", 1, "",
                   "casemix: no tables folder: --tables not given; CASEMIX_TABLES is not set; {F}/lib/casemix.conf "
                   "has no tables; "},
        LookupCase{"NoDemoTablesBesideTheProgram", "tablePassPhrase = {PHRASE}\n", 0640, "", "info", 1, "",
                   "; no demo tables in {F}/bin/demo-tables/, "},
        LookupCase{"SchemaNeedsNoTables", "tablePassPhrase = {PHRASE}\n", 0640, "", "schema", 0,
                   "\"SpellEpisode\":{\"Modes\":[]}", "the schema lists no modes until tables are prepared"},
        LookupCase{"FileOthersCanWriteIsRefused", "tablePassPhrase = {PHRASE}\ntables = ../tables\n", 0646, "", "info",
                   1, "", "casemix: {F}/lib/casemix.conf can be written by any user, so it is not used"},
        LookupCase{"LibraryRefusesItToo", "tablePassPhrase = {PHRASE}\n", 0646, "", "info --tables {F}/tables", 1,
                   "", "no table pass phrase configured: {F}/lib/casemix.conf can be written by any user"},
        LookupCase{"FileOthersCanReadIsWarnedAbout", "tablePassPhrase = {PHRASE}\ntables = ../tables\n", 0644, "",
                   "info", 0, "APC", "casemix: warning: settings file {F}/lib/casemix.conf can be read by any user"},
        LookupCase{"NoPassPhraseListsThePlaces", "tables = ../tables\n", 0640, "", "info", 1, "",
                   "no table pass phrase configured: CASEMIX_TABLE_PASSPHRASE is not set; {F}/lib/casemix.conf has "
                   "no tablePassPhrase; "}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.label); });

TEST(Version, IsTheHeadersAndTheLibrarysWithAndWithoutTheLibrary) {
    const CommandResult flag = runCasemix("--version");
    EXPECT_EQ(flag.status, 0);
    EXPECT_EQ(flag.out, "casemix " CASEMIX_VERSION_STRING "\n");
    const CommandResult command = runCasemix("version");
    EXPECT_EQ(command.status, 0) << command.err;
    EXPECT_THAT(command.out, ::testing::StartsWith(flag.out + "library: "));
    EXPECT_THAT(command.out, HasSubstr(" " CASEMIX_VERSION_STRING " (plug-in QX_2021 1.0)\n"));
    const CommandResult noLibrary = runCasemix("--plugin /nonexistent/libcasemix.so version");
    EXPECT_EQ(noLibrary.status, 1);
    EXPECT_EQ(noLibrary.out, flag.out);
    EXPECT_THAT(noLibrary.err, HasSubstr("cannot load plug-in /nonexistent/libcasemix.so"));
}

}  // namespace
}  // namespace casemix::testing
