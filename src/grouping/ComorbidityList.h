#pragma once
// Builds "DiagnosisCC", the diagnoses that complication and comorbidity rules
// see: the primary, then every secondary diagnosis that is not an unspecified
// subdivision ("9") or a repeat of the primary within its category.

#include "records/Records.h"

namespace casemix {

class ComorbidityList {
public:
    // Appends to what "DiagnosisCC" already holds; always true.
    bool apply(EpisodeRecord& record) const;
};

}  // namespace casemix
