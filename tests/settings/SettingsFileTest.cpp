// Settings files: what a file gives, which files are refused or warned
// about, and the order in which a setting's places are looked at.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "reference/TempFolder.h"
#include "settings/SettingLookup.h"
#include "settings/SettingsFile.h"

namespace casemix::settings {
namespace {

using casemix::testing::TempFolder;
using State = SettingsFile::State;

// A file of this content and mode in the folder; returns its path.
std::string writeSettings(const TempFolder& folder, const std::string& name, const std::string& content,
                          mode_t mode = 0640) {
    folder.write(name, content);
    chmod(folder.file(name).c_str(), mode);
    return folder.file(name);
}

TEST(SettingsFile, GivesTheFirstValueOfAKey) {
    struct Case {
        const char* name;
        std::string content;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"plain", "tables = /srv/t/\n", "/srv/t/"},
        {"byte order mark", "\xEF\xBB\xBFtables = /srv/t/\n", "/srv/t/"},
        {"comments, other keys and CRLF", "# tables = no\nother = 1\r\n  tables=/a b/\r\n", "/a b/"},
        {"first occurrence wins", "tables = A\ntables = B\n", "A"},
        {"no line feed at the end", "tables = A", "A"},
        {"empty value", "tables =\ntables = B\n", std::nullopt},
        {"key differs in case", "Tables = A\n", std::nullopt},
        {"line without equals sign", "tables\n", std::nullopt},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        const SettingsFile file = readSettingsFile(writeSettings(folder, "casemix.conf", c.content));
        ASSERT_EQ(file.state, State::Read) << c.name << ": " << file.reason;
        EXPECT_EQ(file.value("tables"), c.expected) << c.name;
    }
}

// None of these may block or be read; each reason names the file.
TEST(SettingsFile, RefusesWhatIsNotASmallPrivateRegularFile) {
    TempFolder folder;
    const std::string fifo = folder.file("fifo.conf");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(folder.file("folder.conf"));
    struct Case {
        const char* name;
        std::string path;
        State state;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"missing", folder.file("missing.conf"), State::Absent, "does not exist"},
        {"under a file", writeSettings(folder, "plain", "") + "/casemix.conf", State::Absent, "does not exist"},
        {"FIFO", fifo, State::Refused, "is not a regular file"},
        {"folder", folder.file("folder.conf"), State::Refused, "is not a regular file"},
        {"device", "/dev/zero", State::Refused, "is not a regular file"},
        {"writable by others", writeSettings(folder, "open.conf", "tables = /x/\n", 0666), State::Refused,
         "can be written by any user"},
        {"too large", writeSettings(folder, "large.conf", std::string(kMaxSettingsFileBytes + 1, '#')), State::Refused,
         "is larger than 65536 bytes"},
    };
    for (const Case& c : cases) {
        const SettingsFile file = readSettingsFile(c.path);
        EXPECT_EQ(file.state, c.state) << c.name;
        EXPECT_EQ(file.reason.rfind(c.path + " " + c.reason, 0), 0u) << c.name << ": " << file.reason;
        EXPECT_TRUE(file.values.empty()) << c.name;
    }
    const SettingsFile largest =
        readSettingsFile(writeSettings(folder, "largest.conf", std::string(kMaxSettingsFileBytes - 11, '#') + "\ntables = A"));
    EXPECT_EQ(largest.value("tables"), "A") << largest.reason;
}

TEST(SettingsFile, WarnsAboutAFileOthersCanRead) {
    TempFolder folder;
    const std::string open = writeSettings(folder, "open.conf", "tablePassPhrase = x\n", 0644);
    const std::string closed = writeSettings(folder, "closed.conf", "tablePassPhrase = x\n", 0640);
    const std::string warning = readableByOthersWarning(readSettingsFile(open));
    EXPECT_NE(warning.find(open), std::string::npos) << warning;
    EXPECT_EQ(warning.find("= x"), std::string::npos) << "the warning shows no value";
    EXPECT_EQ(readableByOthersWarning(readSettingsFile(closed)), "");
    EXPECT_EQ(settingsWarnings({open, closed, folder.file("missing.conf")}), std::vector<std::string>{warning});
}

// Restores an environment variable when the test ends.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* saved = getenv(name)) saved_ = saved;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedVariable() {
        if (saved_)
            setenv(name_, saved_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(SettingLookup, TakesTheFirstPlaceThatGivesAValue) {
    TempFolder folder;
    const std::string first = writeSettings(folder, "first.conf", "other = 1\n");
    const std::string second = writeSettings(folder, "second.conf", "tables = /from/second/\n");
    const std::string refused = writeSettings(folder, "refused.conf", "tables = /from/refused/\n", 0646);
    const std::string missing = folder.file("missing.conf");
    struct Case {
        const char* name;
        const char* variable;  // nullptr: not set
        std::vector<std::string> files;
        std::optional<std::string> value;
        std::string source;
        std::string failure;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"variable wins", "/from/variable/", {second}, "/from/variable/", "CASEMIX_TEST_TABLES", "", false},
        {"empty variable counts as unset", "", {second}, "/from/second/", second, "", false},
        {"files in order", nullptr, {missing, first, second}, "/from/second/", second, "", false},
        {"a refused file stops the search", nullptr, {refused, second}, std::nullopt, "",
         refused + " can be written by any user", true},
        {"every place is listed", nullptr, {missing, first}, std::nullopt, "",
         "CASEMIX_TEST_TABLES is not set; " + missing + " does not exist; " + first + " has no tables", false},
    };
    for (const Case& c : cases) {
        const ScopedVariable variable("CASEMIX_TEST_TABLES", c.variable);
        const Setting setting = lookUpSetting("CASEMIX_TEST_TABLES", "tables", c.files);
        EXPECT_EQ(setting.value, c.value) << c.name;
        EXPECT_EQ(setting.source, c.source) << c.name;
        EXPECT_EQ(setting.failure.rfind(c.failure, 0), 0u) << c.name << ": " << setting.failure;
        EXPECT_EQ(setting.refused, c.refused) << c.name;
    }
}

TEST(SettingLookup, ReadsBesideTheLibraryThenTheInstalledFile) {
    const std::vector<std::string> files = settingsFiles("/opt/casemix/lib");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], "/opt/casemix/lib/casemix.conf");
    EXPECT_TRUE(files[1].ends_with("/casemix/casemix.conf")) << files[1];
}

}  // namespace
}  // namespace casemix::settings
