#include "rules/RuleEngine.h"

#include "rules/RuleMemo.h"
#include "rules/RuleTests.h"

namespace casemix {
namespace {

// How a rule set is tried, and who hears of it. Evaluation is written once
// for all three: with no observer, which compiles to the bare loop; with no
// observer and the match's memo of answers; and with an attached observer,
// which hears every rule and entry, so nothing is passed over.
struct NoObserver {
    bool test(const Rule& rule, const RuleInput& input) const { return testRule(rule, input); }
    bool knownToFail(uint32_t) const { return false; }
    int known(uint32_t) const { return -1; }
    void ruleEvaluated(const Rule&, const RuleInput&, bool) const {}
    void gateEvaluated(const TriggerGroup&, bool) const {}
    void entryEvaluated(const TriggerGroup&, const TriggerEntry&, bool) const {}
};

struct Memoised : NoObserver {
    RuleMemo::Scope memo;
    bool test(const Rule& rule, const RuleInput& input) {
        if (const int known = memo.known(rule.test); known >= 0) return known == 1;
        const bool passed = testRule(rule, input);
        if (rule.test != 0) memo.keep(rule.test, passed);
        return passed;
    }
    bool knownToFail(uint32_t test) const { return memo.knownToFail(test); }
    int known(uint32_t test) const { return memo.known(test); }
};

struct AttachedObserver {
    MatchObserver& observer;
    bool test(const Rule& rule, const RuleInput& input) const { return testRule(rule, input); }
    bool knownToFail(uint32_t) const { return false; }
    void ruleEvaluated(const Rule& rule, const RuleInput& input, bool passed) const {
        observer.ruleEvaluated(rule, input, passed);
    }
    void gateEvaluated(const TriggerGroup& group, bool passed) const { observer.gateEvaluated(group, passed); }
    void entryEvaluated(const TriggerGroup& group, const TriggerEntry& entry, bool passed) const {
        observer.entryEvaluated(group, entry, passed);
    }
};

}  // namespace

bool RuleEngine::prepare(const ReferenceDatabase& database) {
    memberships_ = &database.listMemberships();
    return approachOrSite_.prepare(database);
}

bool RuleEngine::evaluateRuleSet(const EpisodeRecord& record, const RuleSet* ruleSet,
                                 bool excludeDominantProcedure) const {
    NoObserver plain;
    return evaluateWith(record, ruleSet, excludeDominantProcedure, plain);
}

bool RuleEngine::evaluateRuleSet(const EpisodeRecord& record, const RuleSet* ruleSet, bool excludeDominantProcedure,
                                 MatchObserver& observer) const {
    AttachedObserver attached{observer};
    return evaluateWith(record, ruleSet, excludeDominantProcedure, attached);
}

template <class Observer>
bool RuleEngine::evaluateWith(const EpisodeRecord& record, const RuleSet* ruleSet, bool excludeDominantProcedure,
                              Observer& observer) const {
    if (ruleSet == nullptr) return false;
    const RuleInput input{record, approachOrSite_, excludeDominantProcedure, memberships_};
    return evaluateRules(input, ruleSet->rules, observer);
}

template <class Observer>
bool RuleEngine::evaluateRules(const RuleInput& input, std::span<const Rule> rules, Observer& observer) const {
    for (const Rule& rule : rules) {
        const bool passed = observer.test(rule, input);
        observer.ruleEvaluated(rule, input, passed);
        if (!passed) return false;
    }
    return true;
}

namespace {

// The test number of a rule set's first rule; 0 for none.
uint32_t firstTestOf(const RuleSet* ruleSet) {
    return ruleSet != nullptr && !ruleSet->rules.empty() ? ruleSet->rules.front().test : 0;
}

}  // namespace

template <class Observer>
bool RuleEngine::matchWith(const EpisodeRecord& record, const TriggerGroupList& groups, bool excludeDominantProcedure,
                           TriggerMatch& match, Observer& observer) const {
    // One input for the whole match, so each item the rules read is found once.
    const RuleInput input{record, approachOrSite_, excludeDominantProcedure, memberships_};
    const auto passes = [&](const RuleSet* ruleSet) {
        return ruleSet != nullptr && evaluateRules(input, ruleSet->rules, observer);
    };
    for (const TriggerGroup& group : groups) {
        // A rule set whose first test failed already fails again, unread.
        if (observer.knownToFail(firstTestOf(group.gate))) continue;
        const bool gatePassed = passes(group.gate);
        observer.gateEvaluated(group, gatePassed);
        if (!gatePassed) continue;
        for (const TriggerEntry& entry : group.entries) {
            if (observer.knownToFail(firstTestOf(entry.ruleSet))) continue;
            const bool entryPassed = passes(entry.ruleSet);
            observer.entryEvaluated(group, entry, entryPassed);
            if (entryPassed) {
                match = TriggerMatch{&group, &entry};
                return true;
            }
        }
        // A passing gate without a passing entry does not end the search.
    }
    match = TriggerMatch{};
    return false;
}

// As matchWith, over the steps of a compiled list, for the observers that
// hear nothing: each gate is followed by its entries.
template <class Observer>
bool RuleEngine::matchSteps(const EpisodeRecord& record, std::span<const TriggerStep> steps,
                            bool excludeDominantProcedure, TriggerMatch& match, Observer& observer) const {
    const RuleInput input{record, approachOrSite_, excludeDominantProcedure, memberships_};
    const auto passes = [&](const TriggerStep& step) {
        // A rule set whose first rule needs a listed code the record has not got fails unread.
        if (step.firstNeeds != ListedNeed::Nothing && memberships_ != nullptr &&
            !input.items.mayHoldListed(record, step.firstNeeds, step.firstItem, step.firstList, *step.rules,
                                       *memberships_))
            return false;
        // So does one whose first test is known to fail; one known to pass is
        // read from its second rule: the first test is asked of the memo once.
        const int first = observer.known(step.firstTest);
        if (first == 0 || !step.hasRuleSet) return false;
        return evaluateRules(input, step.ruleSpan().subspan(first == 1 ? 1 : 0), observer);
    };
    const TriggerStep* step = steps.data();
    const TriggerStep* const end = step + steps.size();
    while (step != end) {
        const TriggerStep& gate = *step;
        const TriggerStep* entry = step + 1;
        step = entry + gate.entries;
        if (!passes(gate)) continue;
        for (; entry != step; ++entry) {
            if (passes(*entry)) {
                match = TriggerMatch{&gate.group(), &entry->entry()};
                return true;
            }
        }
    }
    match = TriggerMatch{};
    return false;
}

bool RuleEngine::matchTrigger(const EpisodeRecord& record, const TriggerGroupList& groups,
                              bool excludeDominantProcedure, TriggerMatch& match, MatchObserver* observer) const {
    if (observer == nullptr) {
        // A list of one or two entries seldom repeats a test: starting a memo would cost more than it saves.
        if (groups.size() == 1 && groups.front().entries.size() <= 2) {
            NoObserver plain;
            return matchWith(record, groups, excludeDominantProcedure, match, plain);
        }
        Memoised memoised{{}, RuleMemo::startMatch()};
        return matchWith(record, groups, excludeDominantProcedure, match, memoised);
    }
    observer->matchStarted(record, groups);
    AttachedObserver attached{*observer};
    const bool matched = matchWith(record, groups, excludeDominantProcedure, match, attached);
    observer->matchFinished(record, groups, match);
    return matched;
}

bool RuleEngine::matchTrigger(const EpisodeRecord& record, const TriggerCandidates& candidates,
                              bool excludeDominantProcedure, TriggerMatch& match, MatchObserver* observer) const {
    if (!candidates) {
        match = TriggerMatch{};
        return false;
    }
    if (observer != nullptr || candidates.head == nullptr)
        return matchTrigger(record, *candidates.groups, excludeDominantProcedure, match, observer);
    const std::span<const TriggerStep> steps = candidates.steps();
    // One group of one or two entries (a gate and its entries, three steps at most) goes without a memo, as above.
    if (steps.size() <= 3) {
        NoObserver plain;
        return matchSteps(record, steps, excludeDominantProcedure, match, plain);
    }
    Memoised memoised{{}, RuleMemo::startMatch()};
    return matchSteps(record, steps, excludeDominantProcedure, match, memoised);
}

bool RuleEngine::isApproachOrSite(const std::string& code) const { return approachOrSite_.listedOrEmpty(code); }

}  // namespace casemix
