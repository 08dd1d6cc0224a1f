#include "grouping/ProcedureCodeCombination.h"
#include "rules/GroupingObserver.h"

namespace casemix {

bool ProcedureCodeCombination::prepare(const CodeDeleteLogic& codeDeletion, const RuleEngine& engine,
                                       const ReferenceDatabase& database) {
    combinations_ = nullptr;
    engine_ = nullptr;
    codeDeletion_ = nullptr;
    // The marking takes the approach and site lists from the code deletion, but both must exist.
    if (database.findCodeList("Approach") == nullptr || database.findCodeList("Site") == nullptr) return false;
    combinations_ = &database.combinations();
    engine_ = &engine;
    codeDeletion_ = &codeDeletion;
    return true;
}

bool ProcedureCodeCombination::apply(EpisodeRecord& record, TextList& procedures, GateWriter& gate) const {
    if (combinations_ == nullptr) return false;
    gate.writeField("Procedure");
    CodeDeleteLogic::Marks marks;
    // Forward walk in place: a result code is never looked up again, a blanked code has no rows.
    for (size_t p = 0; p < procedures.size(); ++p) {
        if (procedures[p].empty()) continue;
        const CombinationList* rows = combinations_->lookup(procedures[p]);
        if (rows == nullptr) continue;
        const int32_t position = static_cast<int32_t>(p);
        gate.writePosition(position);
        for (const CombinationEntry& row : *rows) {
            if (record.observer != nullptr) [[unlikely]] {
                const bool passed = engine_->evaluateRuleSet(record, row.ruleSet, false, *record.observer);
                record.observer->combinationTried(record, procedures[p], position, row, passed);
                if (!passed) continue;
            } else if (!engine_->evaluateRuleSet(record, row.ruleSet, false)) {
                continue;
            }
            marks.clear();
            marks.resize(procedures.size());
            codeDeletion_->markByRuleSet(position, row.ruleSet, procedures, marks, false);
            codeDeletion_->blankMarkedCodes(procedures, marks);
            // After the blanking, so the result stands even where the trigger was marked.
            procedures[p] = row.result;
            break;
        }
    }
    return true;
}

}  // namespace casemix
