#include "criticalcare/AccTriggerStep.h"

namespace casemix {

bool AccTriggerStep::prepare(const RuleEngine& engine, const ReferenceDatabase& database) {
    return unitFunctions_.prepare(engine, database, "ACC1", "ACC_CCUF");
}

void AccTriggerStep::apply(EpisodeRecord& episode) const {
    if (!unitFunctions_.prepared()) return;
    // Validation adds a missing unit function; it can only be absent when
    // the tables have no list to validate it against.
    const std::string* unitFunction = episode.findValue("ACC_CCUF");
    if (unitFunction == nullptr) return;
    TriggerMatch match;
    const TriggerEntry* entry = unitFunctions_.match(episode, *unitFunction, true, match);
    if (entry == nullptr) return;
    episode.setValue("HRG", entry->hrg);
    if (entry->errorCode == "UZ13") episode.addError(plainError("ACC_CCUF", *unitFunction, UZ13, EpisodeSection));
}

}  // namespace casemix
