#pragma once
// The spell's age band ("AgeType") and admission types ("AdmiType",
// "AdmiTypeNE"), from the first episode's age, patient class and admission
// method.

#include "records/Records.h"

namespace casemix {

// Always true.
bool applyAgeAdmissionTypes(EpisodeRecord& record);

}  // namespace casemix
