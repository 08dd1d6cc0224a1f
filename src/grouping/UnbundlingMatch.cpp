#include "grouping/UnbundlingMatch.h"

#include <string>

#include "grouping/DayCountedHrg.h"
#include "grouping/ProcedureCodeError.h"
#include "grouping/UngroupedHrg.h"

namespace casemix {

bool applyUnbundlingMatch(EpisodeRecord& record, TextList& procedures, const UnbundlingMatch& matched,
                          const CodeDeleteLogic& codeDelete) {
    const CompactText& hrg = matched.entry.hrg;
    // The code is blanked below; kept for the error entry and "ProcedureOld".
    const std::string code = procedures[static_cast<size_t>(matched.position)];
    const bool grouped = hrg != kUngroupedHrg;
    if (!grouped) {
        if (matched.reportsCodeError) addProcedureCodeError(record, matched.entry.errorCode, code, matched.position);
        record.appendValue("UnbundledHRG", hrg);
    } else if (matched.countsRehabilitationDays) {
        record.appendValue("UnbundledHRG", dayCountedHrg(hrg, record, "REHABILITATIONDAYS"));
    } else {
        record.appendValue("UnbundledHRG", hrg);
    }
    // A combined code stays visible to the rules after the procedure list has lost it.
    if (code.find('+') != std::string::npos) record.appendValue("ProcedureOld", code);
    codeDelete.deleteMatchedCodes(matched.position, matched.match, procedures);
    return grouped;
}

void applyPalliativeCareMatch(EpisodeRecord& record, const TriggerEntry* entry) {
    static constexpr const char* kNoPalliativeCare = "UZ99";
    if (entry == nullptr || entry->hrg == kNoPalliativeCare) return;
    record.appendValue("UnbundledHRG", dayCountedHrg(entry->hrg, record, "SPCDAYS"));
}

}  // namespace casemix
