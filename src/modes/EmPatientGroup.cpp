#include "modes/EmPatientGroup.h"
#include "grouping/UngroupedHrg.h"
#include "rules/GroupingObserver.h"

namespace casemix {

bool EmPatientGroup::prepare(const RuleEngine& engine, const ReferenceDatabase& database) {
    engine_ = &engine;
    patientGroups_ = database.findTriggerCodes("EM", "AEPatGroup");
    return patientGroups_ != nullptr;
}

bool EmPatientGroup::apply(EpisodeRecord& attendance, std::string& hrg) const {
    if (engine_ == nullptr || patientGroups_ == nullptr) return false;
    // An attendance with errors or without an HRG has nothing to override.
    if (!attendance.errors.empty()) return false;
    if (hrg.empty()) return false;

    const std::string& patientGroup = attendance.valueRef("AEPatGroup");
    const TriggerCandidates triggers = patientGroups_->candidates(patientGroup);
    TriggerMatch match;
    if (!engine_->matchTrigger(attendance, triggers, false, match, attendance.observer)) return false;
    // The error HRG never overrides an HRG the attendance already earned.
    if (match.entry->hrg == kUngroupedHrg) return false;
    hrg = match.entry->hrg;
    return true;
}

}  // namespace casemix
