#pragma once
// Unbundled HRGs driven by an episode's procedure codes, and once per
// episode by its treatment specialty. A procedure that yields one is blanked,
// with the codes its rules used, so the core HRG no longer sees it.

#include <array>
#include <string>

#include <boost/unordered_map.hpp>

#include "records/CodeHash.h"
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
    bool apply(EpisodeRecord& episode) const {
        GateWriter gate(episode);
        return prepared_ && apply(episode, episode.arrayRef("Procedure"), nullptr, gate);
    }
    // The same with the episode's "Procedure", gate items and, unless
    // nullptr, its "TRETSPEF" as the caller holds them.
    bool apply(EpisodeRecord& episode, TextList& procedures, const std::string* specialty, GateWriter& gate) const;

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

    // The groups of one procedure code in each component, in component order
    // (none where the component lacks the code): every component's lookup of
    // the code is this one lookup.
    struct CodeTriggers {
        std::array<TriggerCandidates, std::tuple_size_v<GroupOne>> groupOne{};
        std::array<TriggerCandidates, std::tuple_size_v<GroupTwo>> groupTwo{};
    };
    using CodeTriggerTable = CodeMap<CodeTriggers>;

    const CodeTriggers& triggersOf(const std::string& code) const;
    // True when a component of the group matched: the code has then been consumed.
    template <typename Group, typename Triggers>
    bool matchGroup(const Group& group, const Triggers& triggers, bool reportsCodeErrors, EpisodeRecord& episode,
                    TextList& procedures, int32_t position, bool& result) const;
    void applySpecialty(EpisodeRecord& episode, const std::string* specialty, bool& result) const;

    bool prepared_ = false;
    const CodeDeleteLogic* codeDelete_ = nullptr;
    GroupOne groupOne_{{{"Uassess", false, {}}, {"UChem1", false, {}}, {"UChem2", false, {}}, {"UDrugs", false, {}}, {"URad", false, {}}}};
    TriggerLookup specialty_;
    GroupTwo groupTwo_{{{"URadiot1", false, {}}, {"URadiot2", false, {}}, {"Urehab", true, {}}, {"URenal", false, {}}}};
    CodeTriggerTable triggersByCode_;
};

}  // namespace casemix
