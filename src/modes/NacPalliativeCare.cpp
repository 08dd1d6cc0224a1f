#include "modes/NacPalliativeCare.h"

#include "grouping/UnbundlingMatch.h"

namespace casemix {

bool NacPalliativeCare::prepare(const RuleEngine& engine, const ReferenceDatabase& database) {
    return specialtyTriggers_.prepare(engine, database, "USPC2", "TRETSPEF");
}

void NacPalliativeCare::apply(EpisodeRecord& attendance) const {
    if (!specialtyTriggers_.prepared()) return;
    const std::string& specialty = attendance.valueRef("TRETSPEF");
    TriggerMatch match;
    const TriggerEntry* entry = specialtyTriggers_.match(attendance, specialty, false, match);
    applyPalliativeCareMatch(attendance, entry);
}

}  // namespace casemix
