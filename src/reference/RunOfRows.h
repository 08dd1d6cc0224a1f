#pragma once
// Reading one run of a table's lines on a thread of its own: the rows up to
// the run's end, and whether the run ended there, as one reading of the
// whole table in order would have read on. A run that ends otherwise (a row
// of the wrong number of fields, a stopping row) makes its reading void.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "reference/CsvTokenizer.h"
#include "reference/ReferenceDatabase.h"
#include "reference/TableSource.h"

namespace casemix {

enum class RunRow { stored, skipped, stopped };

struct RunRead {
    int32_t row = 0;  // of the record last read; start at the one before the run's first
    int32_t rowsRead = 0;
    int32_t rowsLoaded = 0;
    // At the run's last record, or (the table's last run) at a blank line
    // that only blank lines follow, as the cipher's padding gives.
    bool endedAtItsEnd = false;
};

// Each record of fields fields (at least fields, unless exact) goes to
// add(fields, row), which says what it did with it.
template <class AddRow>
void readRun(TableSource& records, size_t fields, bool exact, bool last, RunRead& read, AddRow add) {
    for (;;) {
        const size_t count = records.readRecord();
        ++read.row;
        if (count == 0) {
            read.endedAtItsEnd = true;
            return;
        }
        ++read.rowsRead;
        if (exact ? count != fields : count < fields) {
            read.endedAtItsEnd = last && count == 1 && records.fields()[0].empty() && onlyBlankLinesFollow(records);
            return;
        }
        const RunRow outcome = add(records.fields(), read.row);
        if (outcome == RunRow::stopped) return;
        if (outcome == RunRow::stored) ++read.rowsLoaded;
    }
}

// One run for each part, in order, reading its records: the first starts
// after row, each later one after the lines of the runs before it.
template <class Run>
std::vector<std::unique_ptr<Run>> runsOver(std::vector<CsvTokenizer::Part>& parts, int32_t row) {
    std::vector<std::unique_ptr<Run>> runs;
    runs.reserve(parts.size());
    for (CsvTokenizer::Part& part : parts) {
        auto run = std::make_unique<Run>();
        run->records = std::move(part.records);
        run->read.row = row;
        row += static_cast<int32_t>(part.lines);
        runs.push_back(std::move(run));
    }
    return runs;
}

template <class Run>
int32_t rowsLoadedBy(const std::vector<std::unique_ptr<Run>>& runs) {
    int32_t rows = 0;
    for (const std::unique_ptr<Run>& run : runs) rows += run->read.rowsLoaded;
    return rows;
}

// Says in report that the runs loaded their table as one reading in order
// does: the rows they read and loaded, where the last ended, and the runs
// (0 for one).
template <class Run>
void reportRuns(const std::vector<std::unique_ptr<Run>>& runs, TableLoadReport& report) {
    report.rowsRead = 0;
    for (const std::unique_ptr<Run>& run : runs) report.rowsRead += run->read.rowsRead;
    report.rowsLoaded = rowsLoadedBy(runs);
    report.endRow = runs.back()->read.row;
    report.endedBy = "end of data";
    report.succeeded = true;
    report.runs = runs.size() > 1 ? static_cast<int32_t>(runs.size()) : 0;
}

}  // namespace casemix
