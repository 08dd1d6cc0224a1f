// Enciphered table files: read back exactly as their plain text reads, and
// damaged, missing or wrongly keyed files end in a failure or noise, never
// in a crash.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "reference/EncipheredTableReader.h"
#include "reference/ReferenceDatabase.h"
#include "tablefiles/TableCipher.h"
#include "support/TableFixture.h"

namespace casemix {
namespace {

using testing::TempFolder;

const std::string kPassPhrase = "QZ_0042marmoset";
const std::string kOtherPassPhrase = "QZ_0042marmoses";

using Records = std::vector<std::vector<std::string>>;

Records readRecords(TableSource& source) {
    Records records;
    while (source.readRecord() != 0) records.emplace_back(source.fields().begin(), source.fields().end());
    return records;
}

std::string enciphered(const std::string& plain, const std::string& passPhrase = kPassPhrase) {
    std::string cipherText;
    EXPECT_TRUE(encipherTableText(plain, passPhrase, cipherText));
    return cipherText;
}

std::string manyRows(int rows) {
    std::string text;
    for (int i = 0; i < rows; ++i) text += "Core1,OPCS,W" + std::to_string(i) + ",\"R,S\",HC11A,,TRUE,\n";
    return text;
}

TEST(EncipheredTableReaderTest, ReadsTheSameRecordsAsThePlainText) {
    struct Case {
        const char* name;
        std::string plain;
        bool skipHeader;
    };
    const std::vector<Case> cases = {
        {"one line", "a,b\n", false},
        {"no final line feed", "a,b\nc,d", false},
        {"header skipped", "h1,h2\na,b\n", true},
        {"several chunks", manyRows(2000), true},
        {"quoted line feed at a chunk edge", std::string(4093, 'x') + ",\"a\nb\",c\n", false},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.write("T.csv.enc", enciphered(c.plain));
        const CsvDialect dialect{c.skipHeader, ',', '"'};
        EncipheredTableReader reader;
        ASSERT_TRUE(reader.openTable(folder.file("T.csv.enc"), kPassPhrase, dialect));
        // The padding of the last block is part of the deciphered text.
        std::string padded;
        ASSERT_TRUE(decipherTableText(enciphered(c.plain), kPassPhrase, padded));
        PlainTextTables plain;
        plain.files["T"] = padded;
        auto expected = plain.open("T", dialect);
        EXPECT_EQ(readRecords(reader), readRecords(*expected));
        EXPECT_EQ(reader.readRecord(), 0u);
        reader.closeTable();
    }
}

TEST(EncipheredTableReaderTest, EmptyFileOpensAndHoldsNoRecord) {
    TempFolder folder;
    folder.write("Empty.csv.enc", "");
    EncipheredTableReader reader;
    ASSERT_TRUE(reader.openTable(folder.file("Empty.csv.enc"), kPassPhrase, CsvDialect{true, ',', '"'}));
    EXPECT_EQ(reader.readRecord(), 0u);
}

TEST(EncipheredTableReaderTest, MissingFileOrEmptyPassPhraseDoesNotOpen) {
    TempFolder folder;
    folder.write("T.csv.enc", enciphered("a,b\n"));
    EncipheredTableReader reader;
    EXPECT_FALSE(reader.openTable(folder.file("Missing.csv.enc"), kPassPhrase, CsvDialect{}));
    reader.closeTable();
    EXPECT_FALSE(reader.openTable(folder.file("T.csv.enc"), "", CsvDialect{}));
    reader.closeTable();
    EXPECT_EQ(reader.readRecord(), 0u);
}

// Seven enciphered tables in a folder, written from plain texts.
void writeTables(const TempFolder& folder, const testing::TableTexts& texts, const std::string& passPhrase) {
    PlainTextTables plain = testing::tableFiles(texts);
    for (const auto& [name, text] : plain.files) folder.write(name, enciphered(text, passPhrase));
}

testing::TableTexts smallSet() {
    testing::TableTexts texts;
    texts.validationLists = "YESNO,Y\nYESNO,N\n";
    texts.lists = "Approach,Y751,1\nSite,Z942,1\n";
    texts.ruleDefs = "TRUE,True,Procedure,1,1,0,Default\n";
    texts.triggers += "Core1,ICD,A099,TRUE,HC11A,,TRUE,\n";
    texts.combinations += "W371,TRUE,W372\n";
    texts.codes = "HRG6,1,UZ01Z,Invalid Primary Diagnosis\n";
    texts.trimpoints += "HC11A,d,x,5,6,7\n";
    return texts;
}

TEST(EncipheredTablesLoad, LoadsAFolderOfEncipheredFiles) {
    TempFolder folder;
    writeTables(folder, smallSet(), kPassPhrase);
    ReferenceDatabase db;
    ASSERT_TRUE(db.loadAll(folder.folder(), kPassPhrase)) << db.failureReason();
    EXPECT_EQ(db.failureReason(), "");
    EXPECT_NE(db.findTriggerCodes("Core1", "ICD"), nullptr);
    EXPECT_EQ(db.findTrimpoint("HC11A")->spellOther, 7);
    EXPECT_EQ(db.errorCodeTexts().at("UZ01Z"), "Invalid Primary Diagnosis");
    const int32_t rows[7] = {2, 2, 1, 1, 1, 1, 1};
    for (int t = 0; t < 7; ++t) {
        EXPECT_TRUE(db.reports()[t].succeeded) << t;
        EXPECT_EQ(db.reports()[t].rowsLoaded, rows[t]) << t;
    }
}

TEST(EncipheredTablesLoad, FolderWithoutTrailingSeparatorOpensNothing) {
    TempFolder folder;
    writeTables(folder, smallSet(), kPassPhrase);
    std::string withoutSeparator = folder.folder();
    withoutSeparator.pop_back();
    ReferenceDatabase db;
    EXPECT_FALSE(db.loadAll(withoutSeparator, kPassPhrase));
    EXPECT_EQ(db.failureReason(),
              "cannot open " + withoutSeparator + "ValidationLists.csv.enc: No such file or directory");
    for (const TableLoadReport& report : db.reports()) EXPECT_FALSE(report.opened);
}

TEST(EncipheredTablesLoad, WrongPassPhraseIsOneFaultNamedOnce) {
    TempFolder folder;
    writeTables(folder, smallSet(), kPassPhrase);
    ReferenceDatabase db;
    EXPECT_FALSE(db.loadAll(folder.folder(), kOtherPassPhrase));
    EXPECT_EQ(db.failureReason(), "wrong pass phrase: " + folder.file("ValidationLists.csv.enc") +
                                      " and every other table deciphers to noise, not text");
    for (const TableLoadReport& report : db.reports()) {
        EXPECT_FALSE(report.succeeded) << report.fileName;
        EXPECT_EQ(report.rowsLoaded, 0) << report.fileName;  // no noise reaches a table
    }
    EXPECT_EQ(db.findCodeList("Approach"), nullptr);
    EXPECT_EQ(db.failureReason().find(kOtherPassPhrase), std::string::npos);
    EXPECT_EQ(db.failureReason().find(kPassPhrase), std::string::npos);
}

TEST(EncipheredTablesLoad, RandomOrDamagedFilesLoadWithoutCrashing) {
    std::mt19937 random(20210401);
    TempFolder folder;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        for (const char* name : ReferenceDatabase::kFileNames) {
            // Lengths that are not whole blocks too.
            std::string bytes(1 + random() % 20000, '\0');
            for (char& b : bytes) b = char(random());
            folder.write(name, bytes);
        }
        ReferenceDatabase db;
        const bool loaded = db.loadAll(folder.folder(), kPassPhrase);
        EXPECT_EQ(loaded, db.failureReason().empty());
        EXPECT_EQ(db.reports().size(), 7u);
    }
}

TEST(EncipheredTablesLoad, AnEmptyTableIsRefusedByName) {
    // Rows that a table producer never writes are not rows: a table of only
    // its header, or of nothing, is as empty as a file of no bytes.
    struct Case {
        const char* name;
        int table;
        std::string text;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"no bytes", 4, "", "Combination.csv.enc: no row loaded (end of data at row 2); a table is never empty"},
        {"only a header", 6, "HRG,x,y,Episode,SpellPlanned,SpellOther\n",
         "Trimpoint.csv.enc: no row loaded (end of data at row 2); a table is never empty"},
        {"a blank first line", 0, "\nYESNO,Y\n", "ValidationLists.csv.enc: no row loaded (blank line at row 1); a table is never empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        writeTables(folder, smallSet(), kPassPhrase);
        folder.write(ReferenceDatabase::kFileNames[c.table], c.text.empty() ? "" : enciphered(c.text));
        ReferenceDatabase db;
        EXPECT_FALSE(db.loadAll(folder.folder(), kPassPhrase));
        EXPECT_EQ(db.failureReason(), folder.folder() + c.reason);
        EXPECT_FALSE(db.reports()[c.table].succeeded);
    }
}

}  // namespace
}  // namespace casemix
