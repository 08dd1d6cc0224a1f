#pragma once
// Groups one neonatal critical care day: the activity code that "NCCHier"
// ranks highest (a rank of 0 counts) selects the "NCC1" rule sets, and
// two of their error codes become data errors of the day.

#include "grouping/TriggerLookup.h"
#include "records/Records.h"
#include "reference/ReferenceDatabase.h"
#include "reference/Rule.h"
#include "rules/RuleEngine.h"

namespace casemix {

class NccHierarchy {
public:
    // Needs "NCCHier" and "NCC1"/"CCAC"; false at the first one absent.
    bool prepare(const RuleEngine& engine, const ReferenceDatabase& database);
    void reset();
    bool ready() const { return ready_; }

    // Groups the day, whose "CCAC" the caller holds as codes; false when not
    // prepared; a day without a ranked code is left ungrouped.
    bool groupDay(EpisodeRecord& day, const TextList& codes) const;

private:
    const CodeList* hierarchy_ = nullptr;
    TriggerLookup activities_;
    bool ready_ = false;
};

}  // namespace casemix
