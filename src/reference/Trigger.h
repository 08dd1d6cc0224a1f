#pragma once
// Trigger lists map a code to candidate HRGs, each guarded by a rule set and
// grouped under shared gate rule sets, in file order.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "reference/CodeMap.h"
#include "reference/CompactText.h"
#include "reference/Rule.h"

namespace casemix {

// One row of a trigger list; a table holds one per row, so its texts are compact.
struct TriggerEntry {
    CompactText hrg;
    CompactText errorCode;  // an error code such as "UZ05", or the burns second-stage key; may be empty
    const RuleSet* ruleSet = nullptr;
    int32_t row = 0;        // 1-based row of TriggerAndRulesToHrg
};

struct TriggerGroup {
    const RuleSet* gate = nullptr;
    std::vector<TriggerEntry> entries;
};

using TriggerGroupList = std::vector<TriggerGroup>;

// One rule set of a code's trigger list as matching reads it: a code's
// gates and entries lie in one array, each gate followed by its entries, so
// a match reads one run of memory and not the list's groups and entries
// wherever they were allocated. A step whose first test is already known
// to fail is passed over without reading its rules.
struct TriggerStep {
    const Rule* rules = nullptr;  // the rule set's rules
    uint32_t ruleCount = 0;
    uint32_t firstTest = 0;       // the first rule's test number; 0 for none
    // The TriggerGroup of a gate, the TriggerEntry of an entry (and the
    // TriggerGroupList of the head step before a code's steps).
    const void* source = nullptr;
    uint32_t entries = 0;         // a gate's entries, which follow it (a head's steps)
    // What the first rule needs of the record (see listedNeedOf), with its
    // list's and item's numbers: read here, it passes over a rule set that
    // cannot pass without reading its rules. Packed with hasRuleSet into
    // one word, so a step stays 32 bytes; a list numbered past the bits
    // kept needs nothing here.
    static constexpr uint32_t kListBits = 22;
    uint32_t firstList : kListBits = 0;
    uint32_t firstItem : 6 = 0;
    ListedNeed firstNeeds : 2 = ListedNeed::Nothing;
    bool hasRuleSet : 1 = false;  // false: the rule set is missing, and the step fails

    std::span<const Rule> ruleSpan() const { return {rules, ruleCount}; }
    const TriggerGroup& group() const { return *static_cast<const TriggerGroup*>(source); }
    const TriggerEntry& entry() const { return *static_cast<const TriggerEntry*>(source); }
};
static_assert(sizeof(TriggerStep) == 32, "a step's members are packed to leave no holes");
static_assert(kLargestRuleItem < (1u << 6), "a step keeps the first rule's item in 6 bits");

// What the steps that name a rule set hold of it, made once for the rule set.
struct StepRuleSet {
    const RuleSet* set = nullptr;
    const Rule* rules = nullptr;
    uint32_t ruleCount = 0;
    uint32_t firstTest = 0;  // 0 for none
    ListedNeed firstNeeds = ListedNeed::Nothing;
    uint8_t firstItem = 0;
    uint32_t firstList = 0;

    static StepRuleSet of(const RuleSet* set) {
        StepRuleSet held;
        held.set = set;
        if (set != nullptr && !set->rules.empty()) {
            const Rule& first = set->rules.front();
            held.rules = set->rules.data();
            held.ruleCount = static_cast<uint32_t>(set->rules.size());
            held.firstTest = first.test;
            if (first.listNumber < (1u << TriggerStep::kListBits)) {
                held.firstNeeds = listedNeedOf(first);
                held.firstItem = first.item;
                held.firstList = first.listNumber;
            }
        }
        return held;
    }
    // A step of the rule set: what it holds of it, with the step's source.
    void fill(TriggerStep& step) const {
        step.rules = rules;
        step.ruleCount = ruleCount;
        step.firstTest = firstTest;
        step.hasRuleSet = set != nullptr;
        step.firstNeeds = firstNeeds;
        step.firstItem = firstItem;
        step.firstList = firstList;
    }
};

// A code's trigger list as a lookup finds it: its groups, and, once the
// table is compiled, the head of its steps. An empty one holds no groups.
struct TriggerCandidates {
    const TriggerGroupList* groups = nullptr;
    // The head step, whose source is the groups and whose entries count
    // the steps after it; nullptr: match the groups themselves.
    const TriggerStep* head = nullptr;

    explicit operator bool() const { return groups != nullptr; }
    std::span<const TriggerStep> steps() const {
        return head == nullptr ? std::span<const TriggerStep>() : std::span<const TriggerStep>(head + 1, head->entries);
    }
};

// Trigger code to its groups, for one component and code kind; each
// grouping step looks its codes up here (candidates). compile lays the
// table out in steps once it is complete; a table never compiled (one
// built by hand) is matched through its groups, with the same results.
class TriggerCodeMap : public CodeMap<TriggerGroupList> {
public:
    using CodeMap::CodeMap;
    TriggerCodeMap(const TriggerCodeMap& other) : CodeMap(other) {
        if (other.compiled()) compile();
    }
    TriggerCodeMap& operator=(const TriggerCodeMap& other) {
        if (this != &other) {
            CodeMap::operator=(other);
            dropSteps();
            if (other.compiled()) compile();
        }
        return *this;
    }
    // Steps point at groups, entries and rules, none of which a move
    // relocates, and lie in blocks that a move hands over whole.
    TriggerCodeMap(TriggerCodeMap&&) noexcept = default;
    TriggerCodeMap& operator=(TriggerCodeMap&&) noexcept = default;

    void clear() noexcept {
        CodeMap::clear();
        dropSteps();
    }

    // Lays out every code's steps as the table now stands; the table and the
    // rule sets it names are read-only from then on.
    void compile();
    // Compiled once any code's steps are laid out (so never for an empty table).
    bool compiled() const { return !blocks_.empty(); }

    // The loader lays out each code's steps as soon as the code's rows are
    // in, while its groups and rule sets are still in the cache, instead of
    // walking the whole table again at the end. addSteps lays out a code
    // seen for the first time; stepsStale records that a code laid out
    // already gained groups or entries (which may have moved them), and
    // finishSteps then lays the table out again from the start, as it does
    // when any code was left out. The table is not read in between.
    void addSteps(std::string_view code, const TriggerGroupList& groups);
    void stepsStale() { stale_ = true; }
    void finishSteps();
    // A code of a table, with its groups, in the order the table's codes came.
    struct CodeMade {
        const CompactText* code;
        TriggerGroupList* groups;
    };
    // Adds the codes of a table built, steps and all, from rows that follow
    // this table's, as if its rows had been added here, in the order of
    // laterCodes (every code of later): a code only later has takes its
    // groups and steps over, and the groups of a code both have join as
    // those of a code met again do, its steps laid out again. later is left empty.
    void mergeLater(TriggerCodeMap& later, std::span<const CodeMade> laterCodes);
    // For a table whose rows named rule sets by stand-ins: every gate and
    // entry takes the rule set that settled(stand-in) holds, and its step
    // that set's rules, the steps settled in place where each code's are
    // laid out once; a table laid out otherwise is laid out whole again.
    template <class Settled>
    void settleRuleSets(Settled settled);

    // Each code's steps found through the directory (see CodeIndex), once compiled.
    bool joinDirectory(CodeDirectory& directory) { return heads_.joinDirectory(directory, compiled()); }
    void fillDirectory(CodeDirectory& directory) const { heads_.fillDirectory(directory); }
    bool readDirectory(const CodeDirectory& directory) { return heads_.readDirectory(directory); }

    // The code's groups; nullptr when the table has none for it.
    const TriggerGroupList* lookup(std::string_view code) const { return candidates(code).groups; }

    // The code's trigger list; empty when the table has none for it.
    TriggerCandidates candidates(std::string_view code) const {
        if (!compiled()) return TriggerCandidates{CodeMap::lookup(code), nullptr};
        const TriggerStep* const* head = heads_.find(code);
        if (head == nullptr) return {};
        return TriggerCandidates{static_cast<const TriggerGroupList*>((*head)->source), *head};
    }

private:
    // Lays out a code's steps after the last ones; its head step.
    const TriggerStep* appendSteps(const TriggerGroupList& groups);
    // Room for count steps in a row, in the newest block or a new one;
    // the caller makes each step there.
    void* takeSteps(size_t count);
    void dropSteps() noexcept;

    // Each code's steps follow a head step, whose source is the code's
    // groups and whose entries count the steps after it. A code's run lies
    // in one block; blocks never move, so adding a code copies nothing.
    struct StepBlock {
        // Raw memory, each step made in place as it is laid out (steps are
        // trivially destroyed), so that a block is written once, not twice.
        std::unique_ptr<std::byte[]> memory;
        size_t size = 0;
        size_t used = 0;
    };
    std::vector<StepBlock> blocks_;
    CodeIndex<const TriggerStep*> heads_;  // each code's head step
    bool stale_ = false;  // a code's groups changed after its steps were laid out
};

template <class Settled>
void TriggerCodeMap::settleRuleSets(Settled settled) {
    const auto settle = [&settled](const RuleSet*& ruleSet, TriggerStep* step) {
        const StepRuleSet& held = settled(ruleSet);
        ruleSet = held.set;
        if (step != nullptr) held.fill(*step);
    };
    if (stale_ || heads_.size() != size()) {
        for (auto& [code, groups] : *this) {
            for (TriggerGroup& group : groups) {
                settle(group.gate, nullptr);
                for (TriggerEntry& entry : group.entries) settle(entry.ruleSet, nullptr);
            }
        }
        compile();
        return;
    }
    // Each block holds codes' runs of steps one after another: a head step,
    // then each gate followed by its entries. The steps are the table's own.
    for (StepBlock& block : blocks_) {
        TriggerStep* const steps = std::launder(reinterpret_cast<TriggerStep*>(block.memory.get()));
        for (size_t at = 0; at < block.used;) {
            const size_t end = at + 1 + steps[at].entries;
            for (++at; at < end;) {
                TriggerStep& gate = steps[at++];
                auto& group = *static_cast<TriggerGroup*>(const_cast<void*>(gate.source));
                settle(group.gate, &gate);
                for (const size_t last = at + gate.entries; at < last; ++at)
                    settle(static_cast<TriggerEntry*>(const_cast<void*>(steps[at].source))->ruleSet, &steps[at]);
            }
        }
    }
}

struct TriggerMatch {
    const TriggerGroup* group = nullptr;
    const TriggerEntry* entry = nullptr;
};

struct CombinationEntry {
    std::string result;
    const RuleSet* ruleSet = nullptr;
    int32_t row = 0;  // 1-based row of Combination
};
using CombinationList = std::vector<CombinationEntry>;

}  // namespace casemix
