#pragma once
// What a matched unbundling trigger does to a record, the same for admitted
// episodes and outpatient attendances: the HRG is appended to "UnbundledHRG"
// (counted in rehabilitation days where the component says so), the
// ungrouped HRG brings its procedure code error, a combined code ("+") stays
// visible as "ProcedureOld", and the codes the match used are deleted.

#include <cstdint>

#include "records/Records.h"
#include "reference/Trigger.h"
#include "rules/CodeDeleteLogic.h"

namespace casemix {

struct UnbundlingMatch {
    const TriggerEntry& entry;
    const TriggerMatch& match;
    int32_t position;               // of the triggering procedure
    bool countsRehabilitationDays;  // the component's HRGs are counted in days
    bool reportsCodeError;          // the ungrouped HRG adds a procedure code error
};

// False when the match gave the ungrouped HRG.
bool applyUnbundlingMatch(EpisodeRecord& record, TextList& procedures, const UnbundlingMatch& matched,
                          const CodeDeleteLogic& codeDelete);

// A palliative care entry, the same for admitted episodes and attendances:
// its HRG counted in palliative care days is appended to "UnbundledHRG",
// unless the entry is the "UZ99" that says no palliative care HRG applies.
// Nothing happens without an entry.
void applyPalliativeCareMatch(EpisodeRecord& record, const TriggerEntry* entry);

}  // namespace casemix
