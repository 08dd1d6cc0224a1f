#pragma once
// A synthetic reference table set of realistic size and shape, for scale
// tests and benchmarks, and requests of every mode that group on it without
// errors. Deterministic for a seed; every value is invented.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tableformat/TableFileNames.h"

namespace casemix {

struct SyntheticTableOptions {
    // At scale 1 about 12,000 diagnosis codes, 10,000 procedure codes,
    // 30,000 rule rows and 100,000 trigger rows; counts grow linearly.
    double scale = 1.0;
    uint32_t seed = 1;
};

// The seven plain table texts under their file names ("Lists.csv.enc"),
// ready to load or to encipher.
TableTexts synthesizeTables(const SyntheticTableOptions& options);

struct SyntheticRequestOptions {
    std::string mode;    // "APC", "ACC", "PCC", "NCC", "NAC", "EM" or "NRD"
    size_t count = 1;    // requests wanted
    uint32_t seed = 1;   // of the requests, apart from the tables' seed
    size_t records = 0;  // episodes of a spell or days of a stay; 0 draws 1 to 5
    // The table set the requests are meant for: only its scale matters,
    // since the codes it holds depend on the scale alone.
    SyntheticTableOptions tables;
};

// JSON request texts, one per element, that group without data errors on the
// synthetic set of the same scale; empty for an unknown mode.
std::vector<std::string> syntheticRequests(const SyntheticRequestOptions& options);

}  // namespace casemix
