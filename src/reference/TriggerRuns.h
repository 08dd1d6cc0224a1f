#pragma once
// A large trigger table read in runs of rows at once: its unread lines are
// cut into runs, each run read on a thread of its own into tables of its
// own, and the runs' tables merged in order, which gives exactly what one
// reading of every row builds. A run that ends otherwise than at its last
// row (a blank line, a short row, a row that stops the table) voids the
// whole reading: the table is then read again in order, so that it ends
// where one reading ends it.
//
// The runs may be read while the lists and rules still load (ahead of the rule sets):
// their rows then name rule sets by stand-ins, settled once the rules are in.

#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "reference/CsvTokenizer.h"
#include "reference/ReferenceDatabase.h"
#include "reference/TriggerRows.h"
#include "reference/WorkOnThreads.h"

namespace casemix {

class TriggerRuns {
public:
    using RuleSetsByName = TriggerRows::RuleSetsByName;

    // The unread lines of source cut into runs (row: the number of the row
    // before the first), as many as spread allows and the cores can run;
    // nullptr when that is fewer than two or the text cannot be cut. The
    // source's text must outlive the runs; the source itself is not read.
    static std::unique_ptr<TriggerRuns> cut(const TableSource& source, int32_t row, const LoadSpread& spread);
    TriggerRuns(const TriggerRuns&) = delete;
    TriggerRuns& operator=(const TriggerRuns&) = delete;
    // Waits for every thread still reading.
    ~TriggerRuns();

    // Starts reading the runs on threads of their own. With ruleSets (which
    // must stay as they are until the runs are read), the rows find their
    // rule sets there and the caller's thread reads the first run in
    // finishReading; without, every run is read ahead of the rule sets.
    // A run no thread can be started for is read in finishReading.
    void start(const RuleSetsByName* ruleSets);
    bool ahead() const { return ahead_; }
    // Reads the runs no thread read and waits for the others: true when
    // every run ended at its end. Throws what a run threw (running out of
    // memory), once every run has ended.
    bool finishReading();
    // For runs read ahead: settles each run's stand-ins against ruleSets,
    // the runs on threads at once. false when a name has no rule set.
    bool settle(const RuleSetsByName& ruleSets);
    int32_t rowsLoaded() const;
    // Merges the runs' tables, in order, into tables (empty until then),
    // and says so in report: rows read and loaded, where and how the table
    // ended, and the runs.
    void mergeInto(ReferenceDatabase::TriggerTable& tables, TableLoadReport& report);

private:
    struct Run;
    TriggerRuns() = default;
    // Starts work(run, last) for every run on threads at once, the runs
    // before first left to the caller's thread when threads_ finishes.
    template <class Work>
    void startOnThreads(size_t first, Work work);

    std::vector<std::unique_ptr<Run>> runs_;
    bool ahead_ = false;
    WorkOnThreads threads_;  // declared last, so that its threads end before the runs
};

}  // namespace casemix
