#include "grouping/DiagnosisComponent.h"

#include <array>
#include <utility>

namespace casemix {
namespace {

// Tested in this order; every other error code raises nothing.
constexpr std::array<std::pair<const char*, ErrorCode>, 5> kDiagnosisErrors = {{
    {"UZ01", UZ01}, {"UZ02", UZ02}, {"UZ03", UZ03}, {"UZ04", UZ04}, {"UZ15", UZ15},
}};

}  // namespace

bool DiagnosisComponent::prepare(const RuleEngine& engine, const ReferenceDatabase& database) {
    return primaryDiagnosisTriggers_.prepare(engine, database, "Core1", "ICD");
}

bool DiagnosisComponent::apply(EpisodeRecord& record, const TextList& diagnoses, GateWriter& gate) const {
    if (!primaryDiagnosisTriggers_.prepared()) return false;
    if (diagnoses.empty()) return false;
    const std::string& primary = diagnoses.front();
    const TriggerCandidates triggers = primaryDiagnosisTriggers_.find(primary);
    gate.write("Diagnosis", 0);

    TriggerMatch match;
    const TriggerEntry* entry = primaryDiagnosisTriggers_.match(record, triggers, false, match);
    if (entry == nullptr) return true;
    if (auto [candidate, added] = record.values.try_emplace("DiagHRG"); added) candidate->second = entry->hrg;
    if (isErrorHrg(entry->hrg)) {
        record.setValue("HRG_ERROR", entry->errorCode);
        for (const auto& [errorText, code] : kDiagnosisErrors) {
            if (entry->errorCode != errorText) continue;
            record.addError(indexedError("Diagnosis", primary, 0, code, EpisodeSection));
            break;
        }
    }
    return true;
}

}  // namespace casemix
