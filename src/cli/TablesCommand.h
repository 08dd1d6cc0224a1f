#pragma once
// casemix tables: maintenance of the reference tables. Unlike the grouping
// commands these use the library's own loader directly, not the plug-in.

#include <cstddef>
#include <cstdint>
#include <string>

namespace casemix::cli {

// The seven plain CSV files of SRC_DIR into .csv.enc files in OUT_DIR.
int runTablesEncipher(const std::string& sourceFolder, const std::string& outputFolder);
// The reverse, for inspection.
int runTablesDecipher(const std::string& inputFolder, const std::string& outputFolder);
// Loads a folder of enciphered tables and reports each table and each mode.
int runTablesCheck(const std::string& folder, const std::string& pluginPath = "");
// Requests to write beside a synthetic table set, one JSON request a line,
// that group without data errors on it.
struct SynthRequests {
    std::string file;           // none written when empty
    std::string mode = "all";   // a mode code, or "all": every mode in turn
    size_t count = 1000;        // requests of each mode
    size_t episodes = 0;        // episodes of a spell or days of a stay; 0 draws 1 to 5
};
// A synthetic table set of realistic size for scale tests and benchmarks,
// enciphered like a delivered set, or as plain CSV, and requests for it.
int runTablesSynth(int32_t scale, uint32_t seed, bool plain, const std::string& outputFolder,
                   const SynthRequests& requests = {});

}  // namespace casemix::cli
