#pragma once
// A large lists' table read in runs of rows at once: its unread lines are
// cut where the list's name changes, each run read on a thread of its own
// into lists of its own, and the runs' lists moved in order into the
// tables, numbered and added to the codes' memberships as one reading of
// every row in order numbers and adds them. A run that ends otherwise than
// at its last row (a blank line, a row of the wrong number of fields), or
// a list whose rows lie in two runs, voids the whole reading: the table is
// then read again in order, so that it ends where one reading ends it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/unordered_map.hpp>

#include "reference/ListMemberships.h"
#include "reference/ReferenceDatabase.h"
#include "reference/RunOfRows.h"
#include "reference/WorkOnThreads.h"

namespace casemix {

class ListRuns {
public:
    using Lists = boost::unordered_map<std::string, CodeList>;

    // The unread lines of source cut into at most runs runs (row: the
    // number of the row before the first); nullptr when that is fewer than
    // two or the text cannot be cut. The source's text must outlive the
    // runs; the source itself is not read.
    static std::unique_ptr<ListRuns> cut(const TableSource& source, int32_t row, size_t runs);
    ListRuns(const ListRuns&) = delete;
    ListRuns& operator=(const ListRuns&) = delete;
    // Waits for every thread still reading.
    ~ListRuns();

    // Starts reading the runs on threads of their own.
    void start();
    // Waits for the runs: true when every one ended at its end and none of
    // their lists is in an earlier run too. Throws what a run threw.
    bool finishReading();
    // Moves the runs' lists into lists (empty until then) in the order one
    // reading meets them, numbers each in memberships and adds its rows
    // there, and says so in report: rows read and loaded, where and how the
    // table ended, and the runs.
    void mergeInto(Lists& lists, ListMemberships& memberships, TableLoadReport& report);
    int32_t rowsLoaded() const;

private:
    struct Run;
    ListRuns() = default;

    std::vector<std::unique_ptr<Run>> runs_;
    WorkOnThreads threads_;
};

}  // namespace casemix
