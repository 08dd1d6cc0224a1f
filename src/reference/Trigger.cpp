#include "reference/Trigger.h"

namespace casemix {
namespace {

TriggerStep stepOf(const RuleSet* ruleSet, const void* source) {
    TriggerStep step;
    step.source = source;
    step.hasRuleSet = ruleSet != nullptr;
    if (ruleSet != nullptr && !ruleSet->rules.empty()) {
        step.rules = ruleSet->rules.data();
        step.ruleCount = static_cast<uint32_t>(ruleSet->rules.size());
        step.firstTest = ruleSet->rules.front().test;
    }
    return step;
}

}  // namespace

void TriggerCodeMap::compile() {
    size_t count = 0;
    for (const auto& [code, groups] : *this) {
        count += 1 + groups.size();
        for (const TriggerGroup& group : groups) count += group.entries.size();
    }
    steps_.clear();
    steps_.reserve(count);
    heads_.reset(size());
    for (const auto& [code, groups] : *this) {
        const size_t head = steps_.size();
        TriggerStep& first = steps_.emplace_back();
        first.source = &groups;
        for (const TriggerGroup& group : groups) {
            TriggerStep& gate = steps_.emplace_back(stepOf(group.gate, &group));
            gate.entries = static_cast<uint32_t>(group.entries.size());
            for (const TriggerEntry& entry : group.entries) steps_.push_back(stepOf(entry.ruleSet, &entry));
        }
        steps_[head].entries = static_cast<uint32_t>(steps_.size() - head - 1);
        heads_.add(code, static_cast<uint32_t>(head));
    }
    // The steps find every code now: the map's own index would only hold memory.
    forgetIndex();
}

}  // namespace casemix
