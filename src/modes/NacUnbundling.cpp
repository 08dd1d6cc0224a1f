#include "modes/NacUnbundling.h"

#include "grouping/UnbundlingMatch.h"
#include "grouping/UngroupedHrg.h"

#include "grouping/DayCountedHrg.h"
#include "grouping/ProcedureCodeError.h"

namespace casemix {

bool NacUnbundling::prepare(const RuleEngine& engine, const CodeDeleteLogic& codeDeletion,
                            const ReferenceDatabase& database) {
    codeDeletion_ = nullptr;
    groupsByCode_.reset(0);
    for (UnbundlingGroup& group : groups_) group.procedureTriggers.reset();
    for (UnbundlingGroup& group : groups_) {
        if (!group.procedureTriggers.prepare(engine, database, group.name, "OPCS")) {
            for (UnbundlingGroup& other : groups_) other.procedureTriggers.reset();
            return false;
        }
    }
    for (size_t i = 0; i < groups_.size(); ++i) {
        const auto bit = static_cast<uint16_t>(1u << i);
        for (const auto& [code, lists] : *groups_[i].procedureTriggers.codes()) {
            const uint16_t* held = groupsByCode_.find(code);
            groupsByCode_.assign(code, held == nullptr ? bit : static_cast<uint16_t>(*held | bit));
        }
    }
    codeDeletion_ = &codeDeletion;
    return true;
}

bool NacUnbundling::apply(EpisodeRecord& attendance) const {
    if (codeDeletion_ == nullptr) return false;
    bool result = true;
    TextList& procedures = attendance.arrayRef("Procedure");
    GateWriter gate(attendance);
    gate.writeField("Procedure");
    // Codes blanked by an earlier match are passed over when the walk reaches them.
    for (size_t position = 0; position < procedures.size(); ++position) {
        if (procedures[position].empty()) continue;
        gate.writePosition(static_cast<int32_t>(position));
        if (!unbundle(attendance, procedures, position)) result = false;
    }
    return result;
}

// False when the procedure was unbundled to the error HRG.
bool NacUnbundling::unbundle(EpisodeRecord& attendance, TextList& procedures, size_t position) const {
    const uint16_t* listedIn = groupsByCode_.find(procedures[position]);
    if (listedIn == nullptr) return true;
    const int32_t triggerPosition = static_cast<int32_t>(position);
    for (size_t i = 0; i < groups_.size(); ++i) {
        if ((*listedIn >> i & 1) == 0) continue;
        const UnbundlingGroup& group = groups_[i];
        TriggerMatch match;
        const TriggerEntry* entry = group.procedureTriggers.match(attendance, procedures[position], false, match);
        if (entry == nullptr) continue;
        return applyUnbundlingMatch(attendance, procedures, {*entry, match, triggerPosition, group.countedInDays, true},
                                    *codeDeletion_);
    }
    return true;
}

}  // namespace casemix
