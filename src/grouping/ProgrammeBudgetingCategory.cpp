#include "grouping/ProgrammeBudgetingCategory.h"

namespace casemix {
namespace {

constexpr const char* kUnknownCategory = "PBC02U1";

void addIfAbsent(EpisodeRecord& record, std::string value) {
    if (record.findValue("PBC") == nullptr) record.setValue("PBC", std::move(value));
}

}  // namespace

bool ProgrammeBudgetingCategory::prepare(const RuleEngine& engine, const ReferenceDatabase& database) {
    return diagnosisTriggers_.prepare(engine, database, "PBC1", "ICD");
}

bool ProgrammeBudgetingCategory::addCategory(EpisodeRecord& record, const std::string& diagnosis) const {
    if (record.findValue("PBC") != nullptr) return true;  // a category already given stands
    TriggerMatch match;
    const TriggerEntry* entry = diagnosisTriggers_.match(record, diagnosis, false, match);
    record.setValue("PBC", entry != nullptr ? "PBC" + entry->hrg : std::string(kUnknownCategory));
    return true;
}

bool ProgrammeBudgetingCategory::apply(EpisodeRecord& record, const TextList& diagnoses) const {
    if (!diagnoses.empty() && diagnosisTriggers_.prepared()) return addCategory(record, diagnoses.front());
    addIfAbsent(record, kUnknownCategory);
    return false;
}

bool ProgrammeBudgetingCategory::applyToSpell(EpisodeRecord& spell) const {
    const std::string& primary = spell.valueRef("PDiag");
    if (!primary.empty() && diagnosisTriggers_.prepared()) return addCategory(spell, primary);
    addIfAbsent(spell, kUnknownCategory);
    return false;
}

}  // namespace casemix
