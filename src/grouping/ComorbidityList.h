#pragma once
// Builds "DiagnosisCC", the diagnoses that complication and comorbidity rules
// see: the primary, then every secondary diagnosis that is not an unspecified
// subdivision ("9") or a repeat of the primary within its category.

#include "records/Records.h"

namespace casemix {

class ComorbidityList {
public:
    // Appends to what "DiagnosisCC" already holds; always true.
    bool apply(EpisodeRecord& record) const { return apply(record, record.arrayRef("Diagnosis")); }
    // The same with the record's "Diagnosis" as the caller holds it.
    bool apply(EpisodeRecord& record, const TextList& diagnoses) const;
};

}  // namespace casemix
