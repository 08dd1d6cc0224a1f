#pragma once
// What a grouping run produced: counts, error entries by field and message,
// requests answered "{}" for a fault by the fault's kind, and the most
// frequent HRGs. Each worker keeps its own and they are merged at the
// end, so the figures do not depend on the number of jobs.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <string_view>

namespace casemix::cli {

class GroupingSummary {
public:
    static constexpr size_t kTopHrgs = 10;

    // A summary that does not read the responses, for a run that shows no
    // summary, counts records, spells, rejected rows and faults only: what
    // the run's exit status and its records per second are made of.
    explicit GroupingSummary(bool readsResponses = true) : readsResponses_(readsResponses) {}
    bool readsResponses() const { return readsResponses_; }

    // One response, read as it streams past (no document is built); a
    // spell's HRG is counted where the mode writes one for the spell,
    // otherwise every episode's. A response as the library writes it is
    // read by a light scanner that only follows the nesting and the few
    // members counted; one it cannot follow (escapes, odd numbers, not
    // JSON) is read by the full parser instead, to the same figures.
    void add(std::string_view response, int64_t inputRecords);
    void addRejected(int64_t rows) { rejected_ += rows; }
    // A request answered "{}" for a fault of this kind (see GroupingWork::fault).
    void addFault(const std::string& kind) { ++faults_[kind]; }
    void merge(const GroupingSummary& other);

    int64_t records() const { return records_; }
    int64_t spells() const { return spells_; }
    int64_t successes() const { return successes_; }
    int64_t rejected() const { return rejected_; }
    int64_t faults() const;

    void writeText(FILE* out) const;
    std::string json() const;

private:
    friend class ResponseTally;
    std::vector<std::pair<std::string, int64_t>> topHrgs() const;
    void countError(std::string_view field, std::string_view message);
    static void count(std::map<std::string, int64_t, std::less<>>& counts, std::string_view name);

    bool readsResponses_ = true;
    int64_t records_ = 0;
    int64_t spells_ = 0;
    int64_t episodes_ = 0;
    int64_t successes_ = 0;
    int64_t rejected_ = 0;
    std::map<std::string, int64_t, std::less<>> errors_;  // by "FIELD: message"
    std::map<std::string, int64_t, std::less<>> faults_;  // by kind
    std::map<std::string, int64_t, std::less<>> hrgs_;
    std::string errorName_;  // room to build an error's name in
    // What the response being read holds, counted once it is read whole.
    std::vector<std::string_view> foundHrgs_;
    std::vector<std::pair<std::string_view, std::string_view>> foundErrors_;
};

}  // namespace casemix::cli
