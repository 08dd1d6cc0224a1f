#pragma once
// Takes separately priced procedures out of an attendance: the first of the
// nine unbundling groups whose rules match a procedure lists its HRG in
// "UnbundledHRG", and the procedure, with the codes the match used, is
// blanked so that no later step sees it.

#include <array>
#include <cstdint>

#include "grouping/TriggerLookup.h"
#include "reference/CodeIndex.h"
#include "rules/CodeDeleteLogic.h"

namespace casemix {

class NacUnbundling {
public:
    bool prepare(const RuleEngine& engine, const CodeDeleteLogic& codeDeletion, const ReferenceDatabase& database);
    // False when not prepared, or when a procedure was unbundled to the error HRG.
    bool apply(EpisodeRecord& attendance) const;

private:
    struct UnbundlingGroup {
        const char* name;
        bool countedInDays;  // rehabilitation is listed with its day count
        TriggerLookup procedureTriggers;
    };
    static constexpr size_t kGroups = 9;
    static_assert(kGroups <= 16, "a bit of a code's mask for each group");

    bool unbundle(EpisodeRecord& attendance, TextList& procedures, size_t position) const;

    std::array<UnbundlingGroup, kGroups> groups_ = {{
        {"Uassess", false, {}},
        {"UChem1", false, {}},
        {"UChem2", false, {}},
        {"UDrugs", false, {}},
        {"URad", false, {}},
        {"URadiot1", false, {}},
        {"URadiot2", false, {}},
        {"Urehab", true, {}},
        {"URenal", false, {}},
    }};
    // Bit i of a code's mask is set when group i has a trigger list for it:
    // a procedure is looked up in the groups that list it, not in all nine.
    CodeIndex<uint16_t> groupsByCode_;
    const CodeDeleteLogic* codeDeletion_ = nullptr;
};

}  // namespace casemix
