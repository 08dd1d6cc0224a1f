// A table set that is damaged never loads: each fault is refused before or
// while its file is read, with a reason that names the file; a sealed set
// is refused for any byte changed, and a set without a seal opens as before.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "reference/ReferenceDatabase.h"
#include "tablefiles/TableCipher.h"
#include "tablefiles/TableSeal.h"
#include "tableformat/TableManifest.h"

namespace casemix {
namespace {

using testing::TempFolder;

const std::string kPassPhrase = "QZ_0042marmoset";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string demoText(const std::string& cipherName) {
    return readFile(std::string(CASEMIX_SOURCE_DIR) + "/data/demo/" + cipherName.substr(0, cipherName.size() - 4));
}

std::string enciphered(const std::string& plain) {
    std::string cipherText;
    EXPECT_TRUE(encipherTableText(plain, kPassPhrase, cipherText));
    return cipherText;
}

// The demonstration tables enciphered into folder, each plain text passed
// through change first.
void writeDemoSet(const TempFolder& folder,
                  const std::function<std::string(const std::string&, std::string)>& change = nullptr) {
    for (const std::string name : ReferenceDatabase::kFileNames)
        folder.write(name, enciphered(change ? change(name, demoText(name)) : demoText(name)));
}

// Seals the set in folder as the tables tool does.
void seal(const TempFolder& folder) {
    TableManifest manifest;
    ASSERT_EQ(measureTableSet(folder.folder(), kPassPhrase, manifest), "");
    ReferenceDatabase db;
    ASSERT_TRUE(db.loadAll(folder.folder(), kPassPhrase)) << db.failureReason();
    for (size_t i = 0; i < manifest.files.size(); ++i) manifest.files[i].rows = db.reports()[i].rowsLoaded;
    manifest.created = "2024-04-01T09:30:00Z";
    folder.write(kManifestFileName, writeManifest(manifest));
}

std::vector<int32_t> rowsOf(const ReferenceDatabase& db) {
    std::vector<int32_t> rows;
    for (const TableLoadReport& report : db.reports()) rows.push_back(report.rowsLoaded);
    return rows;
}

TEST(DamagedTables, EachFaultFailsTheLoadNamingTheFile) {
    struct Case {
        const char* name;
        const char* file;
        std::function<void(const TempFolder&, const std::string& path)> damage;
        std::string says;  // what the reason says after the file's path
    };
    const std::vector<Case> cases = {
        {"no bytes", "Combination.csv.enc", [](const TempFolder& f, const std::string&) { f.write("Combination.csv.enc", ""); },
         ": no row loaded"},
        {"a folder", "Trimpoint.csv.enc",
         [](const TempFolder&, const std::string& path) {
             std::filesystem::remove(path);
             std::filesystem::create_directory(path);
         },
         ": not a regular file"},
        {"a FIFO, which would block a reader", "Lists.csv.enc",
         [](const TempFolder&, const std::string& path) {
             std::filesystem::remove(path);
             ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
         },
         ": not a regular file"},
        {"a link to an endless device", "ValidationLists.csv.enc",
         [](const TempFolder&, const std::string& path) {
             std::filesystem::remove(path);
             std::filesystem::create_symlink("/dev/zero", path);
         },
         ": not a regular file"},
        {"cut inside a cipher block", "ValidationLists.csv.enc",
         [](const TempFolder& f, const std::string& path) {
             f.write("ValidationLists.csv.enc", readFile(path).substr(0, 1001));
         },
         ": truncated: its 1001 bytes are not a whole number of 8-byte cipher blocks"},
        {"over the size limit", "ValidationLists.csv.enc",
         [](const TempFolder&, const std::string&) { setenv("CASEMIX_MAX_TABLE_BYTES", "4096", 1); },
         ": 11416 bytes, over the limit of 4096 bytes for a table file (CASEMIX_MAX_TABLE_BYTES raises it)"},
        {"a block that deciphers to a control byte", "RuleDefs.csv.enc",
         [](const TempFolder& f, const std::string&) {
             std::string text = demoText("RuleDefs.csv.enc");
             text[200] = '\x01';
             f.write("RuleDefs.csv.enc", enciphered(text));
         },
         ": damaged: byte 200 does not decipher to text"},
        {"missing", "Code.csv.enc", [](const TempFolder&, const std::string& path) { std::filesystem::remove(path); },
         ": No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        writeDemoSet(folder);
        c.damage(folder, folder.file(c.file));
        ReferenceDatabase db;
        EXPECT_FALSE(db.loadAll(folder.folder(), kPassPhrase));
        unsetenv("CASEMIX_MAX_TABLE_BYTES");

        EXPECT_NE(db.failureReason().find(folder.file(c.file) + c.says), std::string::npos) << db.failureReason();
        EXPECT_EQ(db.fingerprint(), "");
        for (const TableLoadReport& report : db.reports()) {
            if (report.fileName == c.file) {
                EXPECT_FALSE(report.succeeded);
            }
        }
    }
}

// Two damaged tables: the load is named by the earlier table's fault,
// whether it shows as the file opens or in a later chunk.
TEST(DamagedTables, TwoTablesDamagedTheEarlierNamesTheLoad) {
    const auto controlByteAt = [](size_t at) {
        return [at](const std::string&, std::string text) {
            EXPECT_LT(at, text.size());
            if (at < text.size()) text[at] = '\x01';
            return text;
        };
    };
    struct Case {
        const char* name;
        size_t validationListsByte;  // 0: not damaged
        size_t listsByte;
        std::string names;
    } cases[] = {
        // The code lists are one chunk long: their damage shows as they open.
        {"the validation lists in a later chunk, the code lists at once", 9000, 3000,
         "ValidationLists.csv.enc: damaged: byte 9000"},
        {"both at once", 200, 3000, "ValidationLists.csv.enc: damaged: byte 200"},
        {"only the code lists", 0, 3000, "Lists.csv.enc: damaged: byte 3000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        writeDemoSet(folder, [&](const std::string& name, std::string text) {
            if (name == "ValidationLists.csv.enc" && c.validationListsByte != 0)
                return controlByteAt(c.validationListsByte)(name, std::move(text));
            if (name == "Lists.csv.enc" && c.listsByte != 0) return controlByteAt(c.listsByte)(name, std::move(text));
            return text;
        });
        ReferenceDatabase db;
        EXPECT_FALSE(db.loadAll(folder.folder(), kPassPhrase));
        EXPECT_NE(db.failureReason().find(folder.file("") + c.names), std::string::npos) << db.failureReason();
    }
}

TEST(DamagedTables, ALimitRaisedAboveTheFileLetsItLoad) {
    TempFolder folder;
    writeDemoSet(folder);
    setenv("CASEMIX_MAX_TABLE_BYTES", "11416", 1);
    ReferenceDatabase db;
    EXPECT_TRUE(db.loadAll(folder.folder(), kPassPhrase)) << db.failureReason();
    setenv("CASEMIX_MAX_TABLE_BYTES", "lots", 1);
    EXPECT_FALSE(db.loadAll(folder.folder(), kPassPhrase));
    EXPECT_EQ(db.failureReason(), "CASEMIX_MAX_TABLE_BYTES is not a whole number of bytes");
    unsetenv("CASEMIX_MAX_TABLE_BYTES");
}

TEST(DamagedTables, AByteOrderMarkOnEveryTableChangesNoRow) {
    TempFolder plain, marked;
    writeDemoSet(plain);
    writeDemoSet(marked, [](const std::string&, std::string text) { return "\xEF\xBB\xBF" + text; });
    ReferenceDatabase expected, actual;
    ASSERT_TRUE(expected.loadAll(plain.folder(), kPassPhrase)) << expected.failureReason();
    ASSERT_TRUE(actual.loadAll(marked.folder(), kPassPhrase)) << actual.failureReason();
    EXPECT_EQ(rowsOf(actual), rowsOf(expected));
    EXPECT_NE(actual.findValidationList("Age"), nullptr);  // the first list keeps its name
}

TEST(DamagedTables, AMissingListNamesTheEarlierTableThatLostRows) {
    TempFolder folder;
    // A row of the wrong width ends Lists early, so RuleDefs names a list it never saw.
    writeDemoSet(folder, [](const std::string& name, std::string text) {
        return name == "Lists.csv.enc" ? "Approach,Y751,1\nApproach,Y752,1,extra\n" + text : text;
    });
    ReferenceDatabase db;
    EXPECT_FALSE(db.loadAll(folder.folder(), kPassPhrase));
    EXPECT_NE(db.failureReason().find("InputRules - Rule list missing from list database (" +
                                      folder.file("RuleDefs.csv.enc") + " row "),
              std::string::npos)
        << db.failureReason();
    EXPECT_NE(db.failureReason().find(folder.file("Lists.csv.enc") + " loaded 1 rows, ending at row 2 with row of 4 columns)"),
              std::string::npos)
        << db.failureReason();
}

TEST(SealedTables, OpenVerifiedAndTheSameAsWithoutTheSeal) {
    TempFolder folder;
    writeDemoSet(folder);
    ReferenceDatabase unsealed;
    ASSERT_TRUE(unsealed.loadAll(folder.folder(), kPassPhrase)) << unsealed.failureReason();
    EXPECT_FALSE(unsealed.manifestVerified());
    seal(folder);
    ReferenceDatabase sealed;
    ASSERT_TRUE(sealed.loadAll(folder.folder(), kPassPhrase)) << sealed.failureReason();
    EXPECT_TRUE(sealed.manifestVerified());
    EXPECT_EQ(rowsOf(sealed), rowsOf(unsealed));
    EXPECT_EQ(sealed.fingerprint(), unsealed.fingerprint());
    TableManifest manifest;
    ASSERT_EQ(readManifest(readFile(folder.file(kManifestFileName)), manifest), "");
    EXPECT_EQ(manifest.fingerprint, sealed.fingerprint());
}

TEST(SealedTables, AnyOneByteChangedInATableIsRefusedNamingTheFile) {
    TempFolder folder;
    writeDemoSet(folder);
    seal(folder);
    for (const std::string name : ReferenceDatabase::kFileNames) {
        const std::string path = folder.file(name);
        const std::string original = readFile(path);
        std::vector<size_t> positions;
        for (size_t at = 0; at < original.size(); at += 61) positions.push_back(at);
        positions.push_back(original.size() - 1);
        for (size_t at : positions) {
            std::string changed = original;
            changed[at] = char(changed[at] ^ 0x20);
            folder.write(name, changed);
            ReferenceDatabase db;
            EXPECT_FALSE(db.loadAll(folder.folder(), kPassPhrase)) << name << " byte " << at;
            EXPECT_EQ(db.failureReason(), path + ": does not match manifest.json, its SHA-256 differs from the sealed one")
                << name << " byte " << at;
            EXPECT_FALSE(db.manifestVerified());
        }
        // Cut at a block boundary, a table would still load, shorter.
        folder.write(name, original.substr(0, original.size() - 8));
        ReferenceDatabase db;
        EXPECT_FALSE(db.loadAll(folder.folder(), kPassPhrase));
        EXPECT_EQ(db.failureReason().rfind(path + ": does not match manifest.json, which seals it at ", 0), 0u)
            << db.failureReason();
        folder.write(name, original);
    }
}

TEST(SealedTables, AChangedOrUnreadableManifestRefusesTheSet) {
    struct Case {
        const char* name;
        std::function<std::string(std::string)> change;  // of the manifest's text
        std::string says;
    };
    auto replaceFirst = [](std::string text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    const std::vector<Case> cases = {
        {"the time", [&](std::string t) { return replaceFirst(t, "09:30", "09:31"); },
         ": its values do not match its Seal: it was changed or damaged"},
        {"a row count", [&](std::string t) { return replaceFirst(t, "\"Rows\": 1", "\"Rows\": 2"); },
         ": its values do not match its Seal: it was changed or damaged"},
        {"a digest", [&](std::string t) { return replaceFirst(t, "\"Sha256\": \"", "\"Sha256\": \"0"); },
         ": the SHA-256 of ValidationLists.csv.enc is not 64 hex digits"},
        {"no longer JSON", [](std::string t) { return t.substr(0, t.size() / 2); }, ": not JSON"},
        {"a file left out", [&](std::string t) { return replaceFirst(t, "Code.csv.enc", "Codes.csv.enc"); },
         ": Code.csv.enc missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        writeDemoSet(folder);
        seal(folder);
        folder.write(kManifestFileName, c.change(readFile(folder.file(kManifestFileName))));
        ReferenceDatabase db;
        EXPECT_FALSE(db.loadAll(folder.folder(), kPassPhrase));
        EXPECT_EQ(db.failureReason(), folder.file(kManifestFileName) + c.says);
    }
    TempFolder folder;
    writeDemoSet(folder);
    ASSERT_EQ(mkfifo(folder.file(kManifestFileName).c_str(), 0600), 0);
    ReferenceDatabase db;
    EXPECT_FALSE(db.loadAll(folder.folder(), kPassPhrase));
    EXPECT_EQ(db.failureReason(), folder.file(kManifestFileName) + ": not a regular file");
}

}  // namespace
}  // namespace casemix
