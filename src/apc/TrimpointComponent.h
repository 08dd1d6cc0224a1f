#pragma once
// The trim point of a grouped record's HRG and the bed days beyond it, in
// the episode form ("Trimpoint", "ExcessBeddays") or the spell form
// ("SpellTrimpoint", "SpellExcessBeddays").

#include "records/Records.h"
#include "reference/ReferenceDatabase.h"

namespace casemix {

class TrimpointComponent {
public:
    void prepare(const ReferenceDatabase::TrimpointTable& trimpoints) { trimpoints_ = &trimpoints; }

    // False only without a table; an HRG the table lacks writes nothing.
    bool apply(EpisodeRecord& record, bool spellForm) const { return apply(record, spellForm, nullptr, nullptr); }
    // The same with the record's "EpiDur" and "ADMIMETH", unless nullptr, as the caller holds them.
    bool apply(EpisodeRecord& record, bool spellForm, const std::string* duration,
               const std::string* admissionMethod) const;

private:
    const ReferenceDatabase::TrimpointTable* trimpoints_ = nullptr;
};

}  // namespace casemix
