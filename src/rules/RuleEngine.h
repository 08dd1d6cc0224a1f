#pragma once
// Evaluates rule sets against a record and finds the first trigger entry
// whose gate and rule set both pass. Read-only after prepare.

#include <span>
#include <string>
#include <vector>

#include "records/Records.h"
#include "rules/ApproachOrSiteCodes.h"
#include "reference/ReferenceDatabase.h"
#include "reference/Rule.h"
#include "reference/Trigger.h"

namespace casemix {

// Told of every rule set tried while a trigger list is matched; attached by
// whoever wants to explain a result. Nothing is called when none is attached.
struct RuleInput;

class MatchObserver {
public:
    virtual ~MatchObserver() = default;
    // Before and after one trigger list is matched on a record.
    virtual void matchStarted(const EpisodeRecord&, const TriggerGroupList&) {}
    virtual void matchFinished(const EpisodeRecord&, const TriggerGroupList&, const TriggerMatch&) {}
    // Each rule of the rule set about to be reported, in order, up to the first that failed.
    virtual void ruleEvaluated(const Rule&, const RuleInput&, bool) {}
    virtual void gateEvaluated(const TriggerGroup& group, bool passed) = 0;
    virtual void entryEvaluated(const TriggerGroup& group, const TriggerEntry& entry, bool passed) = 0;
};

class RuleEngine {
public:
    // Keeps the code lists "Approach" and "Site"; false (and no lists) when either is absent.
    bool prepare(const ReferenceDatabase& database);

    // No rule set fails; otherwise every rule in order, stopping at the first failure.
    bool evaluateRuleSet(const EpisodeRecord& record, const RuleSet* ruleSet, bool excludeDominantProcedure) const;

    // First group whose gate passes and that has a passing entry; the search goes past a passing gate.
    bool matchTrigger(const EpisodeRecord& record, const TriggerGroupList& groups, bool excludeDominantProcedure,
                      TriggerMatch& match, MatchObserver* observer = nullptr) const;
    // The same for a code's trigger list as its table finds it: through its
    // steps when it has them and no observer is attached, with the same
    // result; no groups match nothing.
    bool matchTrigger(const EpisodeRecord& record, const TriggerCandidates& candidates, bool excludeDominantProcedure,
                      TriggerMatch& match, MatchObserver* observer = nullptr) const;

    // evaluateRuleSet that reports each rule to the observer.
    bool evaluateRuleSet(const EpisodeRecord& record, const RuleSet* ruleSet, bool excludeDominantProcedure,
                         MatchObserver& observer) const;

    // The empty text, or a code of either list.
    bool isApproachOrSite(const std::string& code) const;

private:
    template <class Observer>
    bool evaluateWith(const EpisodeRecord& record, const RuleSet* ruleSet, bool excludeDominantProcedure,
                      Observer& observer) const;
    template <class Observer>
    bool evaluateRules(const EpisodeRecord& record, std::span<const Rule> rules, bool excludeDominantProcedure,
                       Observer& observer) const;
    template <class Observer>
    bool matchWith(const EpisodeRecord& record, const TriggerGroupList& groups, bool excludeDominantProcedure,
                   TriggerMatch& match, Observer& observer) const;
    template <class Observer>
    bool matchSteps(const EpisodeRecord& record, std::span<const TriggerStep> steps, bool excludeDominantProcedure,
                    TriggerMatch& match, Observer& observer) const;
    template <class Observer>
    bool passes(const EpisodeRecord& record, const TriggerStep& step, bool excludeDominantProcedure,
                Observer& observer) const {
        return step.hasRuleSet && evaluateRules(record, step.ruleSpan(), excludeDominantProcedure, observer);
    }

    ApproachOrSiteCodes approachOrSite_;
    const ListMemberships* memberships_ = nullptr;
};

}  // namespace casemix
