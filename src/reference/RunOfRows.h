#pragma once
// Reading one run of a table's lines on a thread of its own: the rows up to
// the run's end, and whether the run ended there, as one reading of the
// whole table in order would have read on. A run that ends otherwise (a row
// of the wrong number of fields, a stopping row) makes its reading void.

#include <cstddef>
#include <cstdint>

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

}  // namespace casemix
