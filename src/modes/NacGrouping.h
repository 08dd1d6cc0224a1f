#pragma once
// Chooses the attendance HRG: the procedure HRG when there is one, else the
// HRG of the dominant "X62" code, else the default rule set, else the fixed
// consultation HRG for the kind of attendance. "GroupingMethodFlag" says
// which way it was found.

#include "grouping/TriggerLookup.h"

namespace casemix {

class NacGrouping {
public:
    bool prepare(const RuleEngine& engine, const ReferenceDatabase& database);
    // Does nothing when not prepared.
    void apply(EpisodeRecord& attendance) const;

private:
    bool groupByX62Code(EpisodeRecord& attendance, const TextList& procedures) const;
    bool groupByDefault(EpisodeRecord& attendance) const;

    const CodeList* procedureHierarchy_ = nullptr;
    TriggerLookup procedureTriggers_;
    TriggerCandidates defaults_;
};

}  // namespace casemix
