#pragma once
// The spell's age band ("AgeType") and admission types ("AdmiType",
// "AdmiTypeNE"), from the first episode's age, patient class and admission
// method.

#include "records/Records.h"

namespace casemix {

// From the record's "PSSAge", "PSSCLASSPAT" and "ADMIMETH"; always true.
bool applyAgeAdmissionTypes(EpisodeRecord& record);
// The same from those three items as the caller holds them (nullptr: absent).
bool applyAgeAdmissionTypes(EpisodeRecord& record, const std::string* age, const std::string* patientClass,
                            const std::string* method);

}  // namespace casemix
