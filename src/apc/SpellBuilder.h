#pragma once
// Turns a spell of several episodes into a groupable record: chooses the
// dominant episode (by procedure rank, then trauma, then primary diagnosis
// rank, else the first), and gives the spell its descriptive fields, its
// diagnosis list, its unbundled HRGs and its summed durations.

#include "records/Records.h"
#include "reference/ReferenceDatabase.h"

namespace casemix {

class SpellBuilder {
public:
    // False unless "ProcHier", "DiagHier" and "PNCO" are all lists.
    bool prepare(const ReferenceDatabase& database);

    // Expects the spell's "Procedure" already assembled from its episodes.
    // False when not prepared or the spell has no episodes.
    bool apply(SpellRecord& spell) const;

private:
    EpisodeRecord* dominantByProcedure(const SpellRecord& spell) const;
    bool hasPncoCode(const TextList& diagnoses) const;
    void cleanDiagnoses(TextList& diagnoses, bool clearPnco) const;

    const CodeList* procedureHierarchy_ = nullptr;
    const CodeList* diagnosisHierarchy_ = nullptr;
    const CodeList* pnco_ = nullptr;
    bool ready_ = false;
};

}  // namespace casemix
