#include "grouping/TraumaComponent.h"

#include "grouping/RankedCode.h"

namespace casemix {

bool TraumaComponent::prepare(const RuleEngine& engine, const ReferenceDatabase& database) {
    procedureTriggers_.reset();
    traumaProcedureHierarchy_ = nullptr;
    bool ready = diagnosisTriggers_.prepare(engine, database, "Core4", "ICD") &&
                 procedureTriggers_.prepare(engine, database, "Core4", "OPCS");
    if (ready) traumaProcedureHierarchy_ = database.findCodeList("MTPH");
    if (traumaProcedureHierarchy_ == nullptr) {
        diagnosisTriggers_.reset();
        procedureTriggers_.reset();
    }
    return traumaProcedureHierarchy_ != nullptr;
}

bool TraumaComponent::apply(EpisodeRecord& record) const {
    GateWriter gate(record);
    const TextList& diagnoses = record.arrayRef("Diagnosis");
    const TriggerEntry* entry = matchDiagnosis(record, diagnoses, gate);
    if (entry == nullptr) return !diagnoses.empty();
    return refine(record, record.arrayRef("Procedure"), gate);
}

bool TraumaComponent::apply(EpisodeRecord& record, const TextList& diagnoses, const TextList& procedures,
                            GateWriter& gate) const {
    const TriggerEntry* entry = matchDiagnosis(record, diagnoses, gate);
    if (entry == nullptr) return !diagnoses.empty();
    return refine(record, procedures, gate);
}

const TriggerEntry* TraumaComponent::matchDiagnosis(EpisodeRecord& record, const TextList& diagnoses,
                                                    GateWriter& gate) const {
    if (diagnoses.empty()) return nullptr;
    const TriggerCandidates triggers = diagnosisTriggers_.find(diagnoses.front());
    gate.write("Diagnosis", 0);

    TriggerMatch match;
    const TriggerEntry* entry = diagnosisTriggers_.match(record, triggers, false, match);
    if (entry != nullptr) record.setValue("TraumaHRG", entry->hrg);
    return entry;
}

bool TraumaComponent::refine(EpisodeRecord& record, const TextList& procedures, GateWriter& gate) const {
    if (traumaProcedureHierarchy_ == nullptr) return true;
    const RankedCode dominant = highestRanked(procedures, *traumaProcedureHierarchy_);
    if (!dominant.found()) return true;
    std::string& dominantCode = record.valueRef("DomTraumaProcedure");
    dominantCode = procedures[dominant.position];
    gate.write("Procedure", dominant.position);
    TriggerMatch match;
    const TriggerEntry* refined = procedureTriggers_.match(record, dominantCode, false, match);
    if (refined != nullptr) record.setValue("TraumaHRG", refined->hrg);
    return true;
}

}  // namespace casemix
