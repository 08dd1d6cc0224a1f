#include "rules/CodeDeleteLogic.h"

#include <algorithm>

#include "rules/RulePositions.h"
#include "rules/RuleTests.h"

namespace casemix {
namespace {

bool inList(const ListMemberships* memberships, const Rule& rule, const std::string& code) {
    return listedValue(rule, memberships, code) != nullptr;
}

bool hasListValue(const ListMemberships* memberships, const Rule& rule, const std::string& code, int32_t value) {
    const ListedValue* listed = listedValue(rule, memberships, code);
    return listed != nullptr && listed->value == value;
}

// The 0-based position after the trigger; never before the start of the array.
size_t afterTrigger(int32_t triggerPosition) {
    const int64_t next = int64_t{triggerPosition} + 1;
    return next < 0 ? 0 : static_cast<size_t>(next);
}

}  // namespace

bool CodeDeleteLogic::prepare(const ReferenceDatabase& database) {
    memberships_ = &database.listMemberships();
    enabled_ = approachOrSite_.prepare(database);
    return enabled_;
}

void CodeDeleteLogic::deleteMatchedCodes(int32_t triggerPosition, const TriggerMatch& match,
                                         std::vector<std::string>& procedures) const {
    if (!enabled_) return;
    Marks marks(procedures.size());
    markByRuleSet(triggerPosition, match.group != nullptr ? match.group->gate : nullptr, procedures, marks, true);
    markByRuleSet(triggerPosition, match.entry != nullptr ? match.entry->ruleSet : nullptr, procedures, marks, true);
    // The trigger and the approach and site codes after it, over empty entries.
    if (triggerPosition >= 0 && static_cast<size_t>(triggerPosition) < procedures.size()) {
        marks.set(static_cast<size_t>(triggerPosition));
        for (size_t i = static_cast<size_t>(triggerPosition) + 1; i < procedures.size(); ++i) {
            if (procedures[i].empty()) continue;
            if (!approachOrSite_.listed(procedures[i])) break;
            marks.set(i);
        }
    }
    blankMarkedCodes(procedures, marks);
}

void CodeDeleteLogic::markByRuleSet(int32_t triggerPosition, const RuleSet* ruleSet,
                                    const std::vector<std::string>& procedures, Marks& marks,
                                    bool wholeSequence) const {
    if (!enabled_ || ruleSet == nullptr) return;
    if (marks.size() < procedures.size()) marks.resize(procedures.size());
    for (const Rule& rule : ruleSet->rules) {
        if (rule.dataItem != "Procedure") continue;
        switch (rule.type) {
        case RuleType::NextDataItemInList: markNextCode(triggerPosition, rule, procedures, marks, wholeSequence); break;
        case RuleType::RelDataItemInList:
            markFollowingCodes(triggerPosition, rule, procedures, marks, wholeSequence);
            break;
        case RuleType::DataItemInList: markListedCodes(rule, procedures, marks, wholeSequence); break;
        case RuleType::NestedDataItemInList: markNest(rule, procedures, marks, wholeSequence); break;
        default: break;  // the other types name no positions
        }
    }
}

void CodeDeleteLogic::blankMarkedCodes(std::vector<std::string>& procedures, const Marks& marks) const {
    if (!enabled_) return;
    for (size_t i = marks.find_first(); i != Marks::npos && i < procedures.size(); i = marks.find_next(i))
        procedures[i].clear();
}

void CodeDeleteLogic::markNextCode(int32_t triggerPosition, const Rule& rule,
                                   const std::vector<std::string>& procedures, Marks& marks,
                                   bool wholeSequence) const {
    // Only the one code right after the trigger, when the array has it.
    const int64_t next = int64_t{triggerPosition} + 1;
    if (next < 0 || next >= static_cast<int64_t>(procedures.size())) return;
    const auto position = static_cast<size_t>(next);
    if (wholeSequence || inList(memberships_, rule, procedures[position])) marks.set(position);
}

void CodeDeleteLogic::markFollowingCodes(int32_t triggerPosition, const Rule& rule,
                                         const std::vector<std::string>& procedures, Marks& marks,
                                         bool wholeSequence) const {
    for (size_t i = afterTrigger(triggerPosition); i < procedures.size(); ++i) {
        if (!approachOrSite_.listed(procedures[i])) return;
        if (wholeSequence || inList(memberships_, rule, procedures[i])) marks.set(i);
    }
}

void CodeDeleteLogic::markListedCodes(const Rule& rule, const std::vector<std::string>& procedures, Marks& marks,
                                      bool wholeSequence) const {
    const RangeBounds range = rangeOf(rule, procedures.size());
    for (size_t i = range.begin; i < range.end; ++i) {
        if (!inList(memberships_, rule, procedures[i])) continue;
        marks.set(i);
        // A listed procedure takes its approach and site codes with it, even past the range, and ends the rule.
        if (wholeSequence && !approachOrSite_.listed(procedures[i])) {
            markApproachOrSiteRun(i + 1, procedures, marks);
            return;
        }
    }
}

void CodeDeleteLogic::markNest(const Rule& rule, const std::vector<std::string>& procedures, Marks& marks,
                               bool wholeSequence) const {
    // Only the nest open when the walk stops contributes.
    Marks nest(marks.size());
    bool inside = false;
    const int64_t threshold = rule.threshold;
    for (size_t i = static_cast<size_t>(std::max<int64_t>(rule.from, 1) - 1); i < procedures.size(); ++i) {
        if (static_cast<int64_t>(i) + 1 > rule.to) break;
        const std::string& code = procedures[i];
        if (inside) {
            if (!approachOrSite_.listed(code)) {
                nest.reset();
                inside = false;
            } else if (wholeSequence || hasListValue(memberships_, rule, code, 2)) {
                nest.set(i);
            }
        }
        if (!inside && hasListValue(memberships_, rule, code, 1)) {
            nest.set(i);
            inside = true;
        }
        const int64_t phase = inside ? 2 : 1;
        if (phase > threshold) break;
    }
    marks |= nest;
}

void CodeDeleteLogic::markApproachOrSiteRun(size_t position, const std::vector<std::string>& procedures,
                                            Marks& marks) const {
    for (; position < procedures.size() && approachOrSite_.listed(procedures[position]); ++position)
        marks.set(position);
}

}  // namespace casemix
