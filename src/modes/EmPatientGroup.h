#pragma once
// The patient group of an emergency attendance may replace the HRG that its
// investigations and treatments gave, through rule sets keyed by the group.

#include "records/Records.h"
#include "reference/ReferenceDatabase.h"
#include "rules/RuleEngine.h"
#include "reference/Trigger.h"

namespace casemix {

class EmPatientGroup {
public:
    // Keeps the engine and the patient group trigger codes; false when the table has none.
    bool prepare(const RuleEngine& engine, const ReferenceDatabase& database);

    // True when the patient group replaced hrg, the attendance's "HRG" item.
    bool apply(EpisodeRecord& attendance, std::string& hrg) const;

private:
    const RuleEngine* engine_ = nullptr;
    const TriggerCodeMap* patientGroups_ = nullptr;
};

}  // namespace casemix
