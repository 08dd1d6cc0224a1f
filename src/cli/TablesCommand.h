#pragma once
// casemix tables: maintenance of the reference tables. The files are
// enciphered, deciphered and measured by the table tools; loading them (for
// the row counts of a seal, and the check) is asked of the library.

#include <cstdint>
#include <string>

namespace casemix::cli {

// The seven plain CSV files of SRC_DIR into .csv.enc files in OUT_DIR,
// sealed with a manifest.json (the rows counted by the library at pluginPath,
// "" for the one beside the program).
int runTablesEncipher(const std::string& sourceFolder, const std::string& outputFolder,
                      const std::string& pluginPath = "");
// The reverse, for inspection; the plain files are for their owner only
// (mode 0600), and nothing is written for a file that does not decipher to text.
int runTablesDecipher(const std::string& inputFolder, const std::string& outputFolder);
// Writes manifest.json for a set delivered without one, once it loads in full.
int runTablesSeal(const std::string& folder, const std::string& pluginPath = "");
// Loads a folder of enciphered tables and reports each table and each mode.
int runTablesCheck(const std::string& folder, const std::string& pluginPath = "");
// A synthetic table set of realistic size for scale tests and benchmarks,
// enciphered like a delivered set, or as plain CSV.
int runTablesSynth(int32_t scale, uint32_t seed, bool plain, const std::string& outputFolder);

}  // namespace casemix::cli
