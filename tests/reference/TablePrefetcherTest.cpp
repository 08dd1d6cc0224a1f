// Files deciphered ahead of the loader: whatever the threads and the budget,
// each file comes out as it deciphers on its own, in order, with the
// fingerprint of the texts in order; damage shows a chunk at a time, as
// records have always been judged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempFolder.h"
#include "reference/EncipheredTableReader.h"
#include "reference/ReferenceDatabase.h"
#include "reference/TablePrefetcher.h"
#include "tablefiles/SyntheticTables.h"
#include "tablefiles/TableCipher.h"
#include "tableformat/Sha256.h"

namespace casemix {
namespace {

using testing::TempFolder;

const std::string kPassPhrase = "QZ_0042marmoset";

// A small synthetic set enciphered into folder; its deciphered texts in the fixed order.
std::vector<std::string> writeSet(const TempFolder& folder) {
    TableTexts texts = synthesizeTables(SyntheticTableOptions{0.05, 3});
    std::vector<std::string> deciphered;
    for (const char* name : kTableFileNames) {
        std::string cipherText, plain;
        EXPECT_TRUE(encipherTableText(texts.files.at(name), kPassPhrase, cipherText));
        EXPECT_TRUE(decipherTableText(cipherText, kPassPhrase, plain));
        folder.write(name, cipherText);
        deciphered.push_back(plain);
    }
    return deciphered;
}

TEST(TablePrefetcher, GivesEveryFileInOrderWhateverTheThreadsAndBudget) {
    struct Case {
        const char* name;
        unsigned workers;
        uint64_t budget;
    };
    const std::vector<Case> cases = {
        {"the loader alone", 0, TablePrefetcher::kDefaultBudgetBytes},
        {"one thread", 1, TablePrefetcher::kDefaultBudgetBytes},
        {"four threads", 4, TablePrefetcher::kDefaultBudgetBytes},
        {"a budget below every file: one file at a time", 4, 1},
        {"a budget of a few files", 3, 200000},
    };
    TempFolder folder;
    const std::vector<std::string> texts = writeSet(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TablePrefetcher::File> files;
        for (const char* name : kTableFileNames) files.emplace_back(std::make_pair(folder.file(name), DecipherOptions{}));
        files[5].reset();  // a file not to be read
        TablePrefetcher prefetcher(std::move(files), kPassPhrase, c.workers, c.budget);
        for (size_t i = 0; i < texts.size(); ++i) {
            const auto table = prefetcher.take(i);
            if (i == 5) {
                EXPECT_EQ(table, nullptr);
                continue;
            }
            ASSERT_NE(table, nullptr);
            EXPECT_EQ(table->failure, "");
            EXPECT_EQ(table->text(), texts[i]) << kTableFileNames[i];
            EXPECT_EQ(table->readable, texts[i].size());
        }
        EXPECT_EQ(prefetcher.fingerprint(), "") << "a file was not read";
    }
    std::vector<TablePrefetcher::File> files;
    for (const char* name : kTableFileNames) files.emplace_back(std::make_pair(folder.file(name), DecipherOptions{}));
    TablePrefetcher prefetcher(std::move(files), kPassPhrase, 2, 1);
    EXPECT_EQ(prefetcher.fingerprint(), tableSetFingerprint(texts)) << "before any file is taken";
}

TEST(TablePrefetcher, StopsWithFilesNotTaken) {
    TempFolder folder;
    writeSet(folder);
    for (unsigned workers : {0u, 4u}) {
        std::vector<TablePrefetcher::File> files;
        for (const char* name : kTableFileNames) files.emplace_back(std::make_pair(folder.file(name), DecipherOptions{}));
        TablePrefetcher prefetcher(std::move(files), kPassPhrase, workers, 1);
        EXPECT_NE(prefetcher.take(0), nullptr);
    }
}

TEST(TablePrefetcher, ALoadedSetKeepsTheFingerprintOfItsDecipheredTexts) {
    TempFolder folder;
    const std::vector<std::string> texts = writeSet(folder);
    ReferenceDatabase db;
    ASSERT_TRUE(db.loadAll(folder.folder(), kPassPhrase)) << db.failureReason();
    EXPECT_EQ(db.fingerprint(), tableSetFingerprint(texts));
}

TEST(DecipheredTable, RecordsEndAtTheChunkOfTheFirstByteThatIsNotText) {
    std::string plain;
    for (int i = 0; plain.size() < 20000; ++i) plain += "List" + std::to_string(i % 7) + ",C" + std::to_string(i) + ",1\n";
    struct Case {
        const char* name;
        size_t bad;  // where a control byte goes
    };
    for (const Case& c : {Case{"in the first chunk", 100}, Case{"at a chunk's first byte", 8192},
                          Case{"inside the third chunk", 10000}}) {
        SCOPED_TRACE(c.name);
        std::string damaged = plain;
        damaged[c.bad] = '\x02';
        TempFolder folder;
        std::string cipherText;
        ASSERT_TRUE(encipherTableText(damaged, kPassPhrase, cipherText));
        folder.write("Lists.csv.enc", cipherText);
        EncipheredTableReader reader;
        ASSERT_TRUE(reader.openTable(folder.file("Lists.csv.enc"), kPassPhrase, CsvDialect{}));
        // Damage in the first chunk shows at once, later damage once the records reach it.
        EXPECT_EQ(reader.damage().empty(), c.bad >= 4096);
        // The records are those of the text cut before the damaged chunk.
        PlainTextTables cut;
        cut.files["T"] = plain.substr(0, c.bad - c.bad % 4096);
        auto expected = cut.open("T", CsvDialect{});
        size_t records = 0;
        while (size_t count = reader.readRecord()) {
            ASSERT_EQ(count, expected->readRecord());
            EXPECT_EQ(reader.fields(), expected->fields());
            ++records;
        }
        EXPECT_EQ(expected->readRecord(), 0u);
        EXPECT_EQ(reader.damage(), folder.file("Lists.csv.enc") + (c.bad < 64 ? ": does not decipher to text: is the pass phrase right?"
                                                                             : ": damaged: byte " + std::to_string(c.bad) +
                                                                                   " does not decipher to text"));
        EXPECT_EQ(records > 0, c.bad >= 4096);
    }
}

}  // namespace
}  // namespace casemix
