#pragma once
// A synthetic reference table set of realistic size and shape, for scale
// tests and benchmarks. Deterministic for a seed; every value is invented.

#include <cstdint>

#include "reference/TableSource.h"

namespace casemix {

struct SyntheticTableOptions {
    // At scale 1 about 12,000 diagnosis codes, 10,000 procedure codes,
    // 30,000 rule rows and 100,000 trigger rows; counts grow linearly.
    double scale = 1.0;
    uint32_t seed = 1;
};

// The seven plain table texts under their file names ("Lists.csv.enc"),
// ready to load or to encipher.
PlainTextTables synthesizeTables(const SyntheticTableOptions& options);

}  // namespace casemix
