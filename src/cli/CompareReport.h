#pragma once
// What a comparison of two table sets over one input found, for people
// (text and an HTML page) and for tools (a JSON summary).

#include <string>

#include "cli/ResponseComparison.h"
#include "cli/TablesDiff.h"

namespace casemix::cli {

struct ComparisonFacts {
    std::string input;
    std::string oldTables, newTables;
    std::string oldFingerprint, newFingerprint;  // as the library reports them
};

// Per mode: spells, changed spells by kind, and the migrations (pairs whose
// HRG changed), most frequent first; then the table differences in brief.
std::string comparisonText(const ComparisonTally& tally, const TableSetDifference& tables, const ComparisonFacts& facts);

// {"input", "old": {"tables", "fingerprint"}, "new": {...},
//  "modes": [{"mode", "records", "spells", "changed", "changes": {kind: count},
//             "migrations": [{"old", "new", "count"}], "matrix": [{"old", "new", "count"}]}],
//  "total": {"records", "spells", "changed", "changes"},
//  "tableDifferences": the tables diff document without its rows}
// The matrix holds every pair, unchanged HRGs too; migrations only the changed ones.
std::string comparisonJson(const ComparisonTally& tally, const TableSetDifference& tables, const ComparisonFacts& facts);

// The page: changed spells by mode and kind, the migration matrix of the
// most frequent HRGs as a heat map, and the table differences.
std::string comparisonHtml(const ComparisonTally& tally, const TableSetDifference& tables, const ComparisonFacts& facts);

}  // namespace casemix::cli
