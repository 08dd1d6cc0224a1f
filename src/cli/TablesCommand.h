#pragma once
// casemix tables: maintenance of the reference tables. Unlike the grouping
// commands these use the library's own loader directly, not the plug-in.

#include <cstdint>
#include <string>

namespace casemix::cli {

// The seven plain CSV files of SRC_DIR into .csv.enc files in OUT_DIR.
int runTablesEncipher(const std::string& sourceFolder, const std::string& outputFolder);
// The reverse, for inspection.
int runTablesDecipher(const std::string& inputFolder, const std::string& outputFolder);
// Loads a folder of enciphered tables and reports each table and each mode.
int runTablesCheck(const std::string& folder, const std::string& pluginPath = "");
// A synthetic table set of realistic size for scale tests and benchmarks,
// enciphered like a delivered set, or as plain CSV.
int runTablesSynth(int32_t scale, uint32_t seed, bool plain, const std::string& outputFolder);

}  // namespace casemix::cli
