#pragma once
// The spell's "Procedure" and "ProcedureOld" lists, assembled from its
// episodes: each run of blanked codes between two codes shrinks to one empty
// placeholder, blanks at the end of an episode vanish, and "|" separates
// episodes. Every element appended names its episode in procedureEpisodes.

#include "records/Records.h"

namespace casemix {

void assembleSpellProcedures(SpellRecord& spell);

}  // namespace casemix
