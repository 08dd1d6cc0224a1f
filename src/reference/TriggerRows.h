#pragma once
// Builds trigger tables from the rows of TriggerAndRulesToHrg, in file
// order: each row adds an entry under its component, code kind and trigger
// code, in a group of its gate rule set. Consecutive rows mostly share their
// component, code kind and code, so the builder keeps where the last row
// went, and holds a code's rows until the code changes, so that each group's
// entries are allocated once at their size. Each code's steps are laid out
// as soon as its rows are in.
//
// A large table may be built in runs of rows at once, each run by a builder
// of its own into tables of its own; merging a run's tables into those of
// the runs before it then gives what one builder reading every row would
// have built. Such a builder may also read its rows before the rule sets
// they name have loaded: each name then has a stand-in, which settle
// replaces by the rule set of that name once the rules are in.

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "reference/CodeIndex.h"
#include "reference/RunOfRows.h"
#include "reference/ReferenceDatabase.h"

namespace casemix {

class TriggerRows {
public:
    // A rule set as trigger and combination rows name it, found by name in one probe.
    struct NamedRuleSet {
        const RuleSet* set = nullptr;
    };
    using RuleSetsByName = CodeIndex<NamedRuleSet>;
    using Tables = ReferenceDatabase::TriggerTable;
    using Fields = std::vector<std::string_view>;

    // stopped: a rule set the row names is missing
    using Outcome = RunRow;

    // Builds into tables, finding rule sets in ruleSets; both must outlive
    // the builder. A builder that merges later keeps the order in which its
    // tables and codes first came.
    TriggerRows(Tables& tables, const RuleSetsByName& ruleSets, bool merges = false)
        : tables_(tables), ruleSets_(&ruleSets), merges_(merges) {}
    // Builds into tables from rows read before the rule sets load: no row
    // stops, and each rule set named stands in until settle (each code's
    // steps are laid out against the stand-ins, and settled in place).
    // Such a builder merges later.
    explicit TriggerRows(Tables& tables);
    TriggerRows(const TriggerRows&) = delete;
    TriggerRows& operator=(const TriggerRows&) = delete;

    // One row of at least eight fields (the builder keeps copies of what it stores).
    Outcome add(const Fields& f, int32_t row);
    // The rows held for the last code go to their table: called after the
    // last row, however the table ended.
    void finish();
    // For a builder that read ahead of the rule sets, after finish: each
    // stand-in becomes the rule set of its name in ruleSets, in every gate,
    // entry and step. false when a name has no rule set there
    // (one reading would have stopped at a row naming it): the tables must
    // then be dropped unread.
    bool settle(const RuleSetsByName& ruleSets);
    // Adds what the later builders built, from runs of rows that follow
    // those of the tables given and each other in order, to those tables;
    // the builders' tables are left empty. Each code table is merged on one
    // thread, up to threads at once (the caller's own among them). Called
    // after finish, on builders that merge. Throws what a merge threw
    // (running out of memory), once every merge has ended.
    static void mergeRuns(Tables& earlier, std::span<TriggerRows* const> later, unsigned threads);

private:
    struct PendingTrigger {
        const NamedRuleSet* gate;
        TriggerEntry entry;
    };
    // A code table in the order this builder first wrote to it, with its
    // codes in the order they came.
    struct TableMade {
        std::string component;
        std::string codeKind;
        TriggerCodeMap* codes;
        std::vector<TriggerCodeMap::CodeMade> codesMade;
    };

    TriggerCodeMap& codesOf(std::string_view component, std::string_view codeKind);
    // The rule set of the name, or its stand-in ahead of the rule sets; nullptr when missing.
    const NamedRuleSet* findRuleSet(std::string_view name);

    Tables& tables_;
    const RuleSetsByName* ruleSets_;  // nullptr: ahead of the rule sets
    const bool merges_;
    std::string lastComponent_;
    std::string lastCodeKind_;
    TriggerCodeMap* lastCodes_ = nullptr;
    size_t lastMade_ = 0;  // into made_, for the table of lastCodes_
    const CompactText* lastCode_ = nullptr;
    TriggerGroupList* lastGroups_ = nullptr;
    const NamedRuleSet* lastGate_ = nullptr;
    std::vector<PendingTrigger> pending_;  // of the code of lastGroups_
    std::vector<TableMade> made_;           // only when the builder merges
    // Ahead of the rule sets: a rule set of each name met, holding only the
    // name, for the entries and gates to point at until settle, which finds
    // the stand-in from the set it points at (the set is its first member)
    // and puts the settled rule set in its place. A deque keeps each where
    // it was made.
    struct StandIn {
        RuleSet set;
        NamedRuleSet named;
        StepRuleSet settled;
        static const StandIn& of(const RuleSet* set) { return *reinterpret_cast<const StandIn*>(set); }
    };
    std::deque<StandIn> standIns_;
    CodeIndex<const NamedRuleSet*> standInsByName_;
};

}  // namespace casemix
