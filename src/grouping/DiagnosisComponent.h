#pragma once
// Looks the primary diagnosis up among the "Core1" diagnosis triggers: the
// result is the candidate "DiagHRG"; an error HRG names its fault in
// "HRG_ERROR" and raises the matching diagnosis entry.

#include "grouping/TriggerLookup.h"

namespace casemix {

class DiagnosisComponent {
public:
    bool prepare(const RuleEngine& engine, const ReferenceDatabase& database);
    // False when not prepared or the record has no diagnosis.
    bool apply(EpisodeRecord& record) const {
        GateWriter gate(record);
        return primaryDiagnosisTriggers_.prepared() && apply(record, record.arrayRef("Diagnosis"), gate);
    }
    // The same with the record's "Diagnosis" and its gate items as the caller holds them.
    bool apply(EpisodeRecord& record, const TextList& diagnoses, GateWriter& gate) const;

private:
    TriggerLookup primaryDiagnosisTriggers_;
};

}  // namespace casemix
