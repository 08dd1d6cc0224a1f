#include "grouping/BurnsComponent.h"

namespace casemix {

bool BurnsComponent::prepare(const RuleEngine& engine, const ReferenceDatabase& database) {
    engine_ = nullptr;
    firstStage_ = {};
    secondStage_.reset();
    TriggerLookup everyRecord;
    if (!everyRecord.prepare(engine, database, "Core7", "Default")) return false;
    const TriggerCandidates firstStage = everyRecord.find("0");
    if (!firstStage || !secondStage_.prepare(engine, database, "Core3", "HRG6")) return false;
    engine_ = &engine;
    firstStage_ = firstStage;
    return true;
}

bool BurnsComponent::apply(EpisodeRecord& record) const {
    TriggerMatch match;
    const TriggerEntry* entry = firstMatch(engine_, record, firstStage_, false, match);
    if (entry == nullptr) return true;
    if (isErrorHrg(entry->hrg)) {
        if (entry->errorCode == "UZ15") record.addError(plainError("Diagnosis", "", UZ15, EpisodeSection));
        record.setValue("BurnHRG", entry->hrg);
        return true;
    }
    record.setValue("BurnHRG", entry->hrg);
    // Here the error code text is the key of the refining stage.
    const TriggerEntry* refined = secondStage_.match(record, entry->errorCode, false, match);
    if (refined != nullptr) record.setValue("BurnHRG", refined->hrg);
    return true;
}

}  // namespace casemix
