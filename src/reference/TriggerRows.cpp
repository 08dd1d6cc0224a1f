#include "reference/TriggerRows.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <type_traits>

#include "reference/TextKeyedMaps.h"

namespace casemix {

TriggerRows::TriggerRows(Tables& tables) : tables_(tables), ruleSets_(nullptr), merges_(true) {
    standInsByName_.reset(256);
}

const TriggerRows::NamedRuleSet* TriggerRows::findRuleSet(std::string_view name) {
    if (ruleSets_ != nullptr) return ruleSets_->find(name);
    if (const NamedRuleSet* const* held = standInsByName_.find(name)) return *held;
    StandIn& made = standIns_.emplace_back();
    made.set.name = name;
    made.named.set = &made.set;
    standInsByName_.add(name, &made.named);
    return &made.named;
}

TriggerCodeMap& TriggerRows::codesOf(std::string_view component, std::string_view codeKind) {
    bool added = false;
    TriggerCodeMap& codes = findOrAdd(findOrAdd(tables_, component), codeKind, &added);
    if (!merges_) return codes;
    if (added) {
        made_.push_back(TableMade{std::string(component), std::string(codeKind), &codes, {}});
        lastMade_ = made_.size() - 1;
        return codes;
    }
    // A table this builder made before: the rows of a component come back.
    for (size_t i = 0; i < made_.size(); ++i)
        if (made_[i].codes == &codes) lastMade_ = i;
    return codes;
}

TriggerRows::Outcome TriggerRows::add(const Fields& f, int32_t row) {
    if (f[4].empty()) return Outcome::skipped;
    const NamedRuleSet* ruleSet = findRuleSet(f[3]);
    if (!lastGate_ || lastGate_->set->name != f[6]) lastGate_ = findRuleSet(f[6]);
    if (!ruleSet || !lastGate_) return Outcome::stopped;
    const std::string_view component = f[0];
    const bool combinedProcedures = (component.starts_with("Core") || component.starts_with("URad")) && f[1] == "Combination";
    const std::string_view codeKind = combinedProcedures ? std::string_view("OPCS") : f[1];
    if (!lastCodes_ || lastComponent_ != component || lastCodeKind_ != codeKind) {
        finish();
        lastCodes_ = &codesOf(component, codeKind);
        lastComponent_ = component;
        lastCodeKind_ = codeKind;
        lastGroups_ = nullptr;
    }
    if (!lastGroups_ || *lastCode_ != f[2]) {
        finish();
        const auto [code, added] = lastCodes_->try_emplace(CompactText(f[2]));
        if (added && merges_) made_[lastMade_].codesMade.push_back({&code->first, &code->second});
        lastCode_ = &code->first;
        lastGroups_ = &code->second;
    }
    pending_.push_back(PendingTrigger{lastGate_, TriggerEntry{std::string(f[4]), std::string(f[7]), ruleSet->set, row}});
    return Outcome::stored;
}

void TriggerRows::finish() {
    if (pending_.empty()) return;
    TriggerGroupList& groups = *lastGroups_;
    // A code met again may move the groups and entries its steps point at.
    if (!groups.empty()) lastCodes_->stepsStale();
    // Only the last group grows: a gate seen earlier but not just before starts a new group.
    const auto continues = [&](size_t at) {
        return at == 0 ? !groups.empty() && groups.back().gate == pending_[0].gate->set
                       : pending_[at].gate == pending_[at - 1].gate;
    };
    size_t newGroups = 0;
    for (size_t i = 0; i < pending_.size(); ++i) newGroups += continues(i) ? 0 : 1;
    groups.reserve(groups.size() + newGroups);
    for (size_t first = 0; first < pending_.size();) {
        size_t end = first + 1;
        while (end < pending_.size() && continues(end)) ++end;
        if (!continues(first)) groups.push_back(TriggerGroup{pending_[first].gate->set, {}});
        std::vector<TriggerEntry>& entries = groups.back().entries;
        entries.reserve(entries.size() + (end - first));
        for (size_t i = first; i < end; ++i) entries.push_back(std::move(pending_[i].entry));
        first = end;
    }
    pending_.clear();
    lastCodes_->addSteps(*lastCode_, groups);
}

bool TriggerRows::settle(const RuleSetsByName& ruleSets) {
    // Each rule set is found, and what its steps hold of it made, once.
    for (StandIn& standIn : standIns_) {
        const NamedRuleSet* found = ruleSets.find(standIn.set.name);
        if (found == nullptr) return false;
        standIn.settled = StepRuleSet::of(found->set);
    }
    // A stand-in and its set share their address.
    static_assert(std::is_standard_layout_v<StandIn>);
    const auto settled = [](const RuleSet* standIn) -> const StepRuleSet& { return StandIn::of(standIn).settled; };
    for (TableMade& made : made_) made.codes->settleRuleSets(settled);
    return true;
}

void TriggerRows::mergeRuns(Tables& earlier, std::span<TriggerRows* const> later, unsigned threads) {
    // A code table that a later run goes on, with the later runs' tables of
    // the same codes in their order.
    struct Merge {
        TriggerCodeMap* into;
        std::vector<TableMade*> later;
        size_t codes = 0;
    };
    std::vector<Merge> merges;
    boost::unordered_map<TriggerCodeMap*, size_t> mergeOf;
    // Tables are made in the order one builder would have made them; a
    // table first made by a later run moves over whole, its nodes and steps with it.
    for (TriggerRows* rows : later) {
        for (TableMade& made : rows->made_) {
            bool added = false;
            TriggerCodeMap& codes = findOrAdd(findOrAdd(earlier, made.component), made.codeKind, &added);
            if (added) {
                codes = std::move(*made.codes);
                continue;
            }
            const auto [at, first] = mergeOf.try_emplace(&codes, merges.size());
            if (first) merges.push_back(Merge{&codes, {}});
            merges[at->second].later.push_back(&made);
            merges[at->second].codes += made.codesMade.size();
        }
    }
    // The largest first, so that the last to start are the quickest.
    std::sort(merges.begin(), merges.end(), [](const Merge& a, const Merge& b) { return a.codes > b.codes; });
    std::atomic<size_t> next{0};
    std::mutex failureLock;
    std::exception_ptr failure;
    const auto mergeAll = [&] {
        try {
            for (size_t at = next++; at < merges.size(); at = next++)
                for (TableMade* made : merges[at].later) merges[at].into->mergeLater(*made->codes, made->codesMade);
        } catch (...) {
            const std::lock_guard<std::mutex> hold(failureLock);
            if (!failure) failure = std::current_exception();  // an exception must not leave a thread
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads);
    for (unsigned i = 1; i < threads && i < merges.size(); ++i) {
        try {
            helpers.emplace_back(mergeAll);
        } catch (...) {
            break;  // the threads started, and this one, merge the rest
        }
    }
    mergeAll();
    for (std::thread& helper : helpers) helper.join();
    for (TriggerRows* rows : later) {
        rows->made_.clear();
        rows->tables_.clear();
        rows->lastCodes_ = nullptr;
        rows->lastGroups_ = nullptr;
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace casemix
