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
    bool apply(EpisodeRecord& record, bool spellForm) const;

private:
    const ReferenceDatabase::TrimpointTable* trimpoints_ = nullptr;
};

}  // namespace casemix
