#pragma once
// The rules' table read while the lists load, in runs of rows at once: its
// unread lines are cut where the rule set's name changes, each run read on
// a thread of its own into rule sets of its own, each list a rule names
// kept by its name until the lists are in. Once every run is read, the
// rules are numbered in the order of their rows (a list known by its name)
// and the rule sets move into the tables, while the lists still load; at
// the rules' turn each name is settled to its list: what one reading of
// every row in order loads. A run that ends otherwise than at its last
// row, or a name without a list, voids the whole reading: the table is
// then read again in order, so that it ends or stops where one reading does.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/unordered_map.hpp>

#include "records/CodeHash.h"
#include "reference/ListMemberships.h"
#include "reference/ReferenceDatabase.h"
#include "reference/RuleNumbers.h"
#include "reference/RunOfRows.h"
#include "reference/WorkOnThreads.h"

namespace casemix {

class RuleRuns {
public:
    using Lists = boost::unordered_map<std::string, CodeList>;
    using RuleSets = boost::unordered_map<std::string, RuleSet, CodeHash>;

    // The unread lines of source cut into at most runs runs, one at least
    // (row: the number of the row before the first); nullptr when the text
    // cannot be cut. The source's text must outlive the runs; the source
    // itself is not read.
    static std::unique_ptr<RuleRuns> cut(const TableSource& source, int32_t row, size_t runs);
    RuleRuns(const RuleRuns&) = delete;
    RuleRuns& operator=(const RuleRuns&) = delete;
    // Waits for every thread still reading.
    ~RuleRuns();

    // Starts reading the runs on threads of their own. Once every run is
    // read, the rules are numbered in the order of their rows (a list
    // known by its name), and the rule sets move into sets (empty until
    // then, and touched by nothing else until finishReading), but those
    // whose rows came back in a later run.
    void start(RuleSets& sets);
    // Waits for the runs: true when every one ended at its end. Throws
    // what a run threw.
    bool finishReading();
    int32_t rowsLoaded() const;
    // Gives each rule the list of its name in lists, with its number in
    // memberships, and its own numbers, the runs on threads at once: false
    // when a name has none.
    bool settle(const Lists& lists, const ListMemberships& memberships);
    // Once settled: the rows of rule sets that came back in a later run
    // follow their earlier ones in sets, and report says the table loaded.
    void finishSets(RuleSets& sets, TableLoadReport& report);

private:
    struct Run;
    RuleRuns() = default;
    bool everyRunEnded() const;
    // Numbers every run's rules in the order of their rows.
    void numberInOrder();
    // Moves each run's rule sets into sets but those already there.
    void moveSets(RuleSets& sets);

    RuleNumbers numbers_;
    std::atomic<size_t> unread_{0};  // runs still being read

    std::vector<std::unique_ptr<Run>> runs_;
    WorkOnThreads threads_;
};

}  // namespace casemix
