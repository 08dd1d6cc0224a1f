#pragma once
// Rewrites "Procedure" before any HRG is looked up: a code recorded together
// with the codes its combination rule set asks for is replaced by the
// combined code, and the codes the rule set used are blanked in place.

#include "reference/ReferenceDatabase.h"
#include "rules/CodeDeleteLogic.h"
#include "rules/RuleEngine.h"

namespace casemix {

class ProcedureCodeCombination {
public:
    bool prepare(const CodeDeleteLogic& codeDeletion, const RuleEngine& engine, const ReferenceDatabase& database);
    // False only when not ready.
    bool apply(EpisodeRecord& record) const {
        return combinations_ != nullptr && apply(record, record.arrayRef("Procedure"));
    }
    // The same with the record's "Procedure" as the caller holds it.
    bool apply(EpisodeRecord& record, TextList& procedures) const;

private:
    const ReferenceDatabase::CombinationTable* combinations_ = nullptr;
    const RuleEngine* engine_ = nullptr;
    const CodeDeleteLogic* codeDeletion_ = nullptr;
};

}  // namespace casemix
