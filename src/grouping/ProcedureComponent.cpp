#include "grouping/ProcedureComponent.h"

#include "rules/GroupingObserver.h"

#include "grouping/ProcedureCodeError.h"
#include "grouping/RankedCode.h"

namespace casemix {

bool ProcedureComponent::prepare(const RuleEngine& engine, const ReferenceDatabase& database) {
    procedureHierarchy_ = nullptr;
    if (!procedureTriggers_.prepare(engine, database, "Core1", "OPCS")) return false;
    procedureHierarchy_ = database.findCodeList("ProcHier");
    if (procedureHierarchy_ == nullptr) procedureTriggers_.reset();
    return procedureHierarchy_ != nullptr;
}

bool ProcedureComponent::apply(EpisodeRecord& record, const TextList& procedures, GateWriter& gate) const {
    if (procedureHierarchy_ == nullptr) return false;
    if (procedures.empty()) return false;
    const RankedCode dominant = highestRanked(procedures, *procedureHierarchy_);
    if (record.observer != nullptr) [[unlikely]]
        record.observer->codesRanked(record, *procedureHierarchy_, procedures,
                                     dominant.found() ? size_t(dominant.position) : procedures.size());
    if (!dominant.found()) return false;

    const std::string& dominantCode = procedures[dominant.position];
    const TriggerCandidates triggers = procedureTriggers_.find(dominantCode);
    record.setValue("DGVP", dominantCode);
    gate.write("Procedure", dominant.position);
    if (!triggers) return false;

    // The rules then discount the dominant procedure itself.
    TriggerMatch match;
    const TriggerEntry* entry = procedureTriggers_.match(record, triggers, true, match);
    if (entry == nullptr) return false;
    record.setValue("ProcHRG", entry->hrg);
    addProcedureCodeError(record, entry->errorCode, dominantCode, dominant.position);
    return true;
}

}  // namespace casemix
