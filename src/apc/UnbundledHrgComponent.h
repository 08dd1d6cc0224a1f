#pragma once
// Unbundled HRGs driven by an episode's procedure codes, and once per
// episode by its treatment specialty. A procedure that yields one is blanked,
// with the codes its rules used, so the core HRG no longer sees it.

#include <array>

#include "grouping/TriggerLookup.h"
#include "rules/CodeDeleteLogic.h"

namespace casemix {

class UnbundledHrgComponent {
public:
    // False when a procedure-driven component or its "OPCS" codes are
    // missing, or "UNPCC" lacks its "TRETSPEF" codes; without "UNPCC" the
    // specialty step is skipped.
    bool prepare(const RuleEngine& engine, const CodeDeleteLogic& codeDelete, const ReferenceDatabase& database);

    // False when an unbundled "UZ01Z" was produced, or not prepared.
    bool apply(EpisodeRecord& episode) const;

private:
    struct CodeDrivenComponent {
        const char* name;
        bool countsRehabilitationDays = false;
        TriggerLookup triggers;
    };
    // Group one stops at its first match and reports invalid codes; group
    // two counts rehabilitation days and reports nothing.
    using GroupOne = std::array<CodeDrivenComponent, 5>;
    using GroupTwo = std::array<CodeDrivenComponent, 4>;

    template <typename Group>
    void matchGroup(const Group& group, bool reportsCodeErrors, EpisodeRecord& episode, TextList& procedures,
                    int32_t position, bool& result) const;
    void applySpecialty(EpisodeRecord& episode, bool& result) const;

    bool prepared_ = false;
    const CodeDeleteLogic* codeDelete_ = nullptr;
    GroupOne groupOne_{{{"Uassess", false, {}}, {"UChem1", false, {}}, {"UChem2", false, {}}, {"UDrugs", false, {}}, {"URad", false, {}}}};
    TriggerLookup specialty_;
    GroupTwo groupTwo_{{{"URadiot1", false, {}}, {"URadiot2", false, {}}, {"Urehab", true, {}}, {"URenal", false, {}}}};
};

}  // namespace casemix
