#include "apc/UnbundledHrgComponent.h"

#include "apc/HrgChoice.h"
#include "grouping/DayCountedHrg.h"
#include "grouping/ProcedureCodeError.h"

namespace casemix {

bool UnbundledHrgComponent::prepare(const RuleEngine& engine, const CodeDeleteLogic& codeDelete,
                                    const ReferenceDatabase& database) {
    prepared_ = false;
    codeDelete_ = &codeDelete;
    for (CodeDrivenComponent& component : groupOne_)
        if (!component.triggers.prepare(engine, database, component.name, "OPCS")) return false;
    // The specialty component is optional, but when present it must be keyed by specialty.
    if (!specialty_.prepare(engine, database, "UNPCC", "TRETSPEF") && database.hasTriggerComponent("UNPCC"))
        return false;
    for (CodeDrivenComponent& component : groupTwo_)
        if (!component.triggers.prepare(engine, database, component.name, "OPCS")) return false;
    prepared_ = true;
    return true;
}

bool UnbundledHrgComponent::apply(EpisodeRecord& episode) const {
    if (!prepared_) return false;
    bool result = true;
    bool specialtyPending = true;
    TextList& procedures = episode.arrayRef("Procedure");
    episode.setValue("GateTriggerField", "Procedure");
    for (size_t p = 0; p < procedures.size(); ++p) {
        if (procedures[p].empty()) continue;
        const auto position = static_cast<int32_t>(p);
        writeGatePosition(episode, position);
        matchGroup(groupOne_, true, episode, procedures, position, result);
        if (specialtyPending) {
            specialtyPending = false;
            applySpecialty(episode, result);
        }
        matchGroup(groupTwo_, false, episode, procedures, position, result);
    }
    if (specialtyPending) applySpecialty(episode, result);
    return result;
}

template <typename Group>
void UnbundledHrgComponent::matchGroup(const Group& group, bool reportsCodeErrors, EpisodeRecord& episode,
                                       TextList& procedures, int32_t position, bool& result) const {
    for (const CodeDrivenComponent& component : group) {
        TriggerMatch match;
        const TriggerEntry* entry = component.triggers.match(episode, procedures[position], false, match);
        if (!entry) continue;

        // The code is blanked below; keep it for the error entry and "ProcedureOld".
        const std::string code = procedures[position];
        if (entry->hrg == kUngroupedHrg) {
            result = false;
            if (reportsCodeErrors) addProcedureCodeError(episode, entry->errorCode, code, position);
            episode.appendValue("UnbundledHRG", entry->hrg);
        } else if (component.countsRehabilitationDays) {
            episode.appendValue("UnbundledHRG", dayCountedHrg(entry->hrg, episode, "REHABILITATIONDAYS"));
        } else {
            episode.appendValue("UnbundledHRG", entry->hrg);
        }
        // A combined code stays visible after the procedure list has lost it.
        if (code.find('+') != std::string::npos) episode.appendValue("ProcedureOld", code);
        codeDelete_->deleteMatchedCodes(position, match, procedures);
        return;
    }
}

void UnbundledHrgComponent::applySpecialty(EpisodeRecord& episode, bool& result) const {
    if (!specialty_.prepared()) return;
    TriggerMatch match;
    const TriggerEntry* entry = specialty_.match(episode, episode.valueRef("TRETSPEF"), false, match);
    if (!entry) return;
    episode.appendValue("UnbundledHRG", entry->hrg);
    if (entry->hrg == kUngroupedHrg) result = false;
}

}  // namespace casemix
