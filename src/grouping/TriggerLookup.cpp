#include "grouping/TriggerLookup.h"
#include "rules/GroupingObserver.h"

#include "records/Numbers.h"

namespace casemix {

bool isErrorHrg(std::string_view hrg) { return !hrg.empty() && hrg.front() == 'U'; }

void writeGatePosition(EpisodeRecord& record, int32_t position) {
    record.valueRef("GateTriggerPos") = formatInteger(position);
}

void writeGateValues(EpisodeRecord& record, std::string_view field, int32_t position) {
    record.valueRef("GateTriggerField").assign(field);
    writeGatePosition(record, position);
}

void GateWriter::writeField(std::string_view field) {
    if (field_ == nullptr) field_ = &record_.valueRef("GateTriggerField");
    field_->assign(field);
}

void GateWriter::writePosition(int32_t position) {
    if (position_ == nullptr) position_ = &record_.valueRef("GateTriggerPos");
    *position_ = formatInteger(position);
}

const TriggerEntry* firstMatch(const RuleEngine* engine, const EpisodeRecord& record,
                               const TriggerCandidates& candidates, bool excludeDominantProcedure, TriggerMatch& match) {
    match = TriggerMatch{};
    if (engine == nullptr || !candidates) return nullptr;
    if (!engine->matchTrigger(record, candidates, excludeDominantProcedure, match, record.observer)) {
        match = TriggerMatch{};
        return nullptr;
    }
    return match.entry;
}

bool TriggerLookup::prepare(const RuleEngine& engine, const ReferenceDatabase& database, const std::string& component,
                            const std::string& codeKind) {
    reset();
    codes_ = database.findTriggerCodes(component, codeKind);
    if (codes_ != nullptr) engine_ = &engine;
    return codes_ != nullptr;
}

void TriggerLookup::reset() {
    engine_ = nullptr;
    codes_ = nullptr;
}

TriggerCandidates TriggerLookup::find(const std::string& code) const {
    return codes_ == nullptr ? TriggerCandidates{} : codes_->candidates(code);
}

}  // namespace casemix
