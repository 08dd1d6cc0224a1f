#pragma once
// Told of each step a grouping takes, so that a result can be explained:
// the steps of a mode, the trigger lists matched with every rule tried, the
// fields validated, the codes ranked and the candidates judged. A record
// carries an observer only while it is being explained; every hook is
// reached through a test of the record's null pointer (and in the rule
// engine through a template), so plain grouping does no more work.

#include <cstddef>
#include <string>
#include <string_view>

#include "records/Records.h"
#include "reference/ReferenceDatabase.h"
#include "rules/RuleEngine.h"

namespace casemix {

class GroupingObserver : public MatchObserver {
public:
    // A step of a mode on a record, by the name the grouping gives it.
    virtual void stepStarted(const EpisodeRecord& record, std::string_view step) = 0;
    virtual void stepFinished(const EpisodeRecord& record, std::string_view step) = 0;
    // One field (or element index of an array field, -1 for a single field)
    // checked against a validation list (nullptr: no list, presence only).
    virtual void fieldChecked(const EpisodeRecord& record, std::string_view field, int32_t index,
                              const std::string* value, const ValidationList* list, bool passed) = 0;
    // A row of Combination tried on the procedure code at position.
    virtual void combinationTried(const EpisodeRecord& record, const std::string& code, int32_t position,
                                  const CombinationEntry& row, bool passed) = 0;
    // Codes ranked by a list of Lists; chosen is the winner's position, or
    // codes.size() when none ranked.
    virtual void codesRanked(const EpisodeRecord& record, const CodeList& ranks, const TextList& codes,
                             size_t chosen) = 0;
    // A candidate of a choice (an investigation and treatment pair, a
    // candidate HRG) and why it won or lost.
    virtual void candidateJudged(const EpisodeRecord& record, std::string_view candidate,
                                 std::string_view verdict) = 0;
    // The trim point row a record's trim point came from.
    virtual void trimpointUsed(const EpisodeRecord& record, const TrimpointRecord& row) = 0;
};

// Marks one step of a mode on a record while the record is explained.
class ObservedStep {
public:
    ObservedStep(const EpisodeRecord& record, std::string_view step)
        : record_(record), observer_(record.observer), step_(step) {
        if (observer_ != nullptr) [[unlikely]] observer_->stepStarted(record_, step_);
    }
    ~ObservedStep() {
        if (observer_ != nullptr) [[unlikely]] observer_->stepFinished(record_, step_);
    }
    ObservedStep(const ObservedStep&) = delete;
    ObservedStep& operator=(const ObservedStep&) = delete;

private:
    const EpisodeRecord& record_;
    GroupingObserver* observer_;
    std::string_view step_;
};

}  // namespace casemix
