#include "apc/UnbundledHrgComponent.h"

#include "grouping/UnbundlingMatch.h"

#include "apc/HrgChoice.h"
#include "grouping/DayCountedHrg.h"
#include "grouping/ProcedureCodeError.h"

namespace casemix {

bool UnbundledHrgComponent::prepare(const RuleEngine& engine, const CodeDeleteLogic& codeDelete,
                                    const ReferenceDatabase& database) {
    prepared_ = false;
    triggersByCode_.clear();
    codeDelete_ = &codeDelete;
    for (CodeDrivenComponent& component : groupOne_)
        if (!component.triggers.prepare(engine, database, component.name, "OPCS")) return false;
    // The specialty component is optional, but when present it must be keyed by specialty.
    if (!specialty_.prepare(engine, database, "UNPCC", "TRETSPEF") && database.hasTriggerComponent("UNPCC"))
        return false;
    for (CodeDrivenComponent& component : groupTwo_)
        if (!component.triggers.prepare(engine, database, component.name, "OPCS")) return false;
    for (size_t i = 0; i < groupOne_.size(); ++i)
        for (const auto& [code, groups] : *groupOne_[i].triggers.codes())
            triggersByCode_[code].groupOne[i] = groupOne_[i].triggers.find(code);
    for (size_t i = 0; i < groupTwo_.size(); ++i)
        for (const auto& [code, groups] : *groupTwo_[i].triggers.codes())
            triggersByCode_[code].groupTwo[i] = groupTwo_[i].triggers.find(code);
    triggersByCode_.index();
    prepared_ = true;
    return true;
}

const UnbundledHrgComponent::CodeTriggers& UnbundledHrgComponent::triggersOf(const std::string& code) const {
    static const CodeTriggers kNone;
    const CodeTriggers* triggers = triggersByCode_.lookup(code);
    return triggers == nullptr ? kNone : *triggers;
}

bool UnbundledHrgComponent::apply(EpisodeRecord& episode, TextList& procedures, const std::string* specialty,
                                  GateWriter& gate) const {
    if (!prepared_) return false;
    bool result = true;
    bool specialtyPending = true;
    gate.writeField("Procedure");
    for (size_t p = 0; p < procedures.size(); ++p) {
        if (procedures[p].empty()) continue;
        const auto position = static_cast<int32_t>(p);
        gate.writePosition(position);
        const CodeTriggers* triggers = &triggersOf(procedures[p]);
        const bool consumed = matchGroup(groupOne_, triggers->groupOne, true, episode, procedures, position, result);
        if (specialtyPending) {
            specialtyPending = false;
            applySpecialty(episode, specialty, result);
        }
        // A consumed code is looked up again as it now stands.
        if (consumed) triggers = &triggersOf(procedures[p]);
        matchGroup(groupTwo_, triggers->groupTwo, false, episode, procedures, position, result);
    }
    if (specialtyPending) applySpecialty(episode, specialty, result);
    return result;
}

template <typename Group, typename Triggers>
bool UnbundledHrgComponent::matchGroup(const Group& group, const Triggers& triggers, bool reportsCodeErrors,
                                       EpisodeRecord& episode, TextList& procedures, int32_t position,
                                       bool& result) const {
    for (size_t i = 0; i < group.size(); ++i) {
        if (!triggers[i]) continue;
        const CodeDrivenComponent& component = group[i];
        TriggerMatch match;
        const TriggerEntry* entry = component.triggers.match(episode, triggers[i], false, match);
        if (!entry) continue;
        if (!applyUnbundlingMatch(episode, procedures,
                                  {*entry, match, position, component.countsRehabilitationDays, reportsCodeErrors},
                                  *codeDelete_))
            result = false;
        return true;
    }
    return false;
}

void UnbundledHrgComponent::applySpecialty(EpisodeRecord& episode, const std::string* specialty, bool& result) const {
    if (!specialty_.prepared()) return;
    TriggerMatch match;
    const TriggerEntry* entry =
        specialty_.match(episode, specialty != nullptr ? *specialty : episode.valueRef("TRETSPEF"), false, match);
    if (!entry) return;
    episode.appendValue("UnbundledHRG", entry->hrg);
    if (entry->hrg == kUngroupedHrg) result = false;
}

}  // namespace casemix
