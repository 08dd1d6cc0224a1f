#pragma once
// The adult critical care HRG: the unit function selects the trigger list
// of component "ACC1", and the first passing entry gives the HRG.

#include "grouping/TriggerLookup.h"
#include "records/Records.h"
#include "reference/ReferenceDatabase.h"
#include "rules/RuleEngine.h"

namespace casemix {

class AccTriggerStep {
public:
    // False when the tables hold no "ACC1" triggers on "ACC_CCUF".
    bool prepare(const RuleEngine& engine, const ReferenceDatabase& database);
    void reset() { unitFunctions_.reset(); }
    bool prepared() const { return unitFunctions_.prepared(); }

    // Writes "HRG" on a match; an entry marked "UZ13" also records the
    // grouping error against the unit function.
    void apply(EpisodeRecord& episode) const;

private:
    TriggerLookup unitFunctions_;
};

}  // namespace casemix
