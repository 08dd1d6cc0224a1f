// Where the table pass phrase comes from: the environment first, then the
// settings file beside the library.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "settings/PassPhraseSetting.h"

namespace casemix {
namespace {

TEST(PassPhraseSettingTest, ReadsTheKeyOfTheSettingsFile) {
    struct Case {
        const char* name;
        const char* content;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"plain", "tablePassPhrase = ZZ_9999abcdefgh\n", "ZZ_9999abcdefgh"},
        {"comments and other keys first", "# tablePassPhrase = no\nother = 1\n  tablePassPhrase=ZZ_1\r\n", "ZZ_1"},
        {"first occurrence wins", "tablePassPhrase = A\ntablePassPhrase = B\n", "A"},
        {"spaces inside kept", "tablePassPhrase =  a b \n", "a b"},
        {"empty value", "tablePassPhrase =\n", std::nullopt},
        {"key differs in case", "tablepassphrase = A\n", std::nullopt},
        {"no key", "# nothing\n", std::nullopt},
    };
    testing::TempFolder folder;
    for (const Case& c : cases) {
        folder.write("casemix.conf", c.content);
        EXPECT_EQ(readPassPhraseFile(folder.file("casemix.conf")), c.expected) << c.name;
    }
    EXPECT_EQ(readPassPhraseFile(folder.file("missing.conf")), std::nullopt);
}

TEST(PassPhraseSettingTest, SettingsFileLiesBesideTheProgramWhenLinkedIn) {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    ASSERT_GT(length, 0);
    std::string program(path, size_t(length));
    EXPECT_EQ(settingsFileBesideLibrary(), program.substr(0, program.rfind('/')) + "/casemix.conf");
}

TEST(PassPhraseSettingTest, EnvironmentWinsWhenSetAndNotEmpty) {
    const char* saved = getenv("CASEMIX_TABLE_PASSPHRASE");
    const std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
    setenv("CASEMIX_TABLE_PASSPHRASE", "YY_0001testonly", 1);
    EXPECT_EQ(readTablePassPhrase(), "YY_0001testonly");
    setenv("CASEMIX_TABLE_PASSPHRASE", "", 1);
    EXPECT_EQ(readTablePassPhrase(), readPassPhraseFile(settingsFileBesideLibrary()));
    if (previous) {
        setenv("CASEMIX_TABLE_PASSPHRASE", previous->c_str(), 1);
    } else {
        unsetenv("CASEMIX_TABLE_PASSPHRASE");
    }
}

}  // namespace
}  // namespace casemix
