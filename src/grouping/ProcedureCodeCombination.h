#pragma once
// Rewrites "Procedure" before any HRG is looked up: a code recorded together
// with the codes its combination rule set asks for is replaced by the
// combined code, and the codes the rule set used are blanked in place.

#include "grouping/TriggerLookup.h"
#include "reference/ReferenceDatabase.h"
#include "rules/CodeDeleteLogic.h"
#include "rules/RuleEngine.h"

namespace casemix {

class ProcedureCodeCombination {
public:
    bool prepare(const CodeDeleteLogic& codeDeletion, const RuleEngine& engine, const ReferenceDatabase& database);
    // False only when not ready.
    bool apply(EpisodeRecord& record) const {
        GateWriter gate(record);
        return combinations_ != nullptr && apply(record, record.arrayRef("Procedure"), gate);
    }
    // The same with the record's "Procedure" and its gate items as the caller holds them.
    bool apply(EpisodeRecord& record, TextList& procedures, GateWriter& gate) const;

private:
    const ReferenceDatabase::CombinationTable* combinations_ = nullptr;
    const RuleEngine* engine_ = nullptr;
    const CodeDeleteLogic* codeDeletion_ = nullptr;
};

}  // namespace casemix
