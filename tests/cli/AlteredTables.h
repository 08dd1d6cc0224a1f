#pragma once
// Table sets for the yearly-update tests: the demonstration tables,
// enciphered as they are and with a few known edits.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RunCasemix.h"

namespace casemix::testing {

struct TableEdit {
    std::string table;    // "Trimpoint"
    std::string oldLine;  // a whole line of the plain CSV; empty to append newLine
    std::string newLine;
};

inline const std::string kDemoPlainTables = std::string(CASEMIX_SOURCE_DIR) + "/data/demo";
inline const std::string kTestPassPhrase = "CASEMIX_TABLE_PASSPHRASE=ZQ_9182hiddenxy";

// Writes the demo tables with the edits as plain CSV and enciphers them
// into TempDir()/name; an edit whose line is not found fails the test.
inline std::string alteredTableSet(const std::string& name, const std::vector<TableEdit>& edits) {
    namespace fs = std::filesystem;
    const std::string plain = ::testing::TempDir() + "casemix_plain_" + name;
    const std::string enciphered = ::testing::TempDir() + "casemix_tables_" + name;
    fs::remove_all(plain);
    fs::remove_all(enciphered);
    fs::create_directories(plain);
    for (const auto& file : fs::directory_iterator(kDemoPlainTables))
        if (file.path().extension() == ".csv") fs::copy_file(file.path(), plain + "/" + file.path().filename().string());
    for (const TableEdit& edit : edits) {
        const std::string path = plain + "/" + edit.table + ".csv";
        std::string text = readWholeFile(path);
        if (edit.oldLine.empty()) {
            text += edit.newLine + "\n";
        } else {
            const size_t at = text.find(edit.oldLine + "\n");
            EXPECT_NE(at, std::string::npos) << edit.table << ": " << edit.oldLine;
            if (at != std::string::npos) text.replace(at, edit.oldLine.size(), edit.newLine);
        }
        writeWholeFile(path, text);
    }
    const CommandResult result =
        runCasemix("tables encipher '" + plain + "' '" + enciphered + "'", "", kTestPassPhrase);
    EXPECT_EQ(result.status, 0) << result.err;
    return enciphered;
}

}  // namespace casemix::testing
