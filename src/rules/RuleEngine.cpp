#include "rules/RuleEngine.h"

#include "rules/RuleTests.h"

namespace casemix {
namespace {

// Stands in for an absent observer so that matching without one compiles to
// the bare loop.
struct NoObserver {
    void ruleEvaluated(const Rule&, const RuleInput&, bool) const {}
    void gateEvaluated(const TriggerGroup&, bool) const {}
    void entryEvaluated(const TriggerGroup&, const TriggerEntry&, bool) const {}
};

struct AttachedObserver {
    MatchObserver& observer;
    void ruleEvaluated(const Rule& rule, const RuleInput& input, bool passed) const {
        observer.ruleEvaluated(rule, input, passed);
    }
    void gateEvaluated(const TriggerGroup& group, bool passed) const { observer.gateEvaluated(group, passed); }
    void entryEvaluated(const TriggerGroup& group, const TriggerEntry& entry, bool passed) const {
        observer.entryEvaluated(group, entry, passed);
    }
};

}  // namespace

bool RuleEngine::prepare(const ReferenceDatabase& database) { return approachOrSite_.prepare(database); }

bool RuleEngine::evaluateRuleSet(const EpisodeRecord& record, const RuleSet* ruleSet,
                                 bool excludeDominantProcedure) const {
    return evaluateWith(record, ruleSet, excludeDominantProcedure, NoObserver{});
}

bool RuleEngine::evaluateRuleSet(const EpisodeRecord& record, const RuleSet* ruleSet, bool excludeDominantProcedure,
                                 MatchObserver& observer) const {
    return evaluateWith(record, ruleSet, excludeDominantProcedure, AttachedObserver{observer});
}

template <class Observer>
bool RuleEngine::evaluateWith(const EpisodeRecord& record, const RuleSet* ruleSet, bool excludeDominantProcedure,
                              Observer observer) const {
    if (ruleSet == nullptr) return false;
    const RuleInput input{record, approachOrSite_, excludeDominantProcedure};
    for (const Rule& rule : ruleSet->rules) {
        const bool passed = testRule(rule, input);
        observer.ruleEvaluated(rule, input, passed);
        if (!passed) return false;
    }
    return true;
}

template <class Observer>
bool RuleEngine::matchWith(const EpisodeRecord& record, const TriggerGroupList& groups, bool excludeDominantProcedure,
                           TriggerMatch& match, Observer observer) const {
    for (const TriggerGroup& group : groups) {
        const bool gatePassed = evaluateWith(record, group.gate, excludeDominantProcedure, observer);
        observer.gateEvaluated(group, gatePassed);
        if (!gatePassed) continue;
        for (const TriggerEntry& entry : group.entries) {
            const bool entryPassed = evaluateWith(record, entry.ruleSet, excludeDominantProcedure, observer);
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

bool RuleEngine::matchTrigger(const EpisodeRecord& record, const TriggerGroupList& groups,
                              bool excludeDominantProcedure, TriggerMatch& match, MatchObserver* observer) const {
    if (observer == nullptr) return matchWith(record, groups, excludeDominantProcedure, match, NoObserver{});
    observer->matchStarted(record, groups);
    const bool matched = matchWith(record, groups, excludeDominantProcedure, match, AttachedObserver{*observer});
    observer->matchFinished(record, groups, match);
    return matched;
}

bool RuleEngine::isApproachOrSite(const std::string& code) const { return approachOrSite_.listedOrEmpty(code); }

}  // namespace casemix
