#include "modes/NacPalliativeCare.h"

#include "grouping/DayCountedHrg.h"

namespace casemix {

bool NacPalliativeCare::prepare(const RuleEngine& engine, const ReferenceDatabase& database) {
    return specialtyTriggers_.prepare(engine, database, "USPC2", "TRETSPEF");
}

void NacPalliativeCare::apply(EpisodeRecord& attendance) const {
    if (!specialtyTriggers_.prepared()) return;
    const std::string& specialty = attendance.valueRef("TRETSPEF");
    TriggerMatch match;
    const TriggerEntry* entry = specialtyTriggers_.match(attendance, specialty, false, match);
    if (entry == nullptr || entry->hrg == "UZ99") return;
    attendance.appendValue("UnbundledHRG", dayCountedHrg(entry->hrg, attendance, "SPCDAYS"));
}

}  // namespace casemix
