#include "reference/Trigger.h"

#include <algorithm>
#include <new>
#include <type_traits>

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
    dropSteps();
    heads_.reset(size());
    for (const auto& [code, groups] : *this) appendSteps(code, groups);
    // The steps find every code now: the map's own index would only hold memory.
    forgetIndex();
}

void TriggerCodeMap::addSteps(std::string_view code, const TriggerGroupList& groups) {
    if (stale_) return;  // all is laid out again at the end
    if (blocks_.empty()) heads_.reset(0);
    appendSteps(code, groups);
}

void TriggerCodeMap::finishSteps() {
    if (stale_ || heads_.size() != size()) {
        compile();
        return;
    }
    forgetIndex();
}

void TriggerCodeMap::dropSteps() noexcept {
    blocks_.clear();
    heads_ = CodeIndex<const TriggerStep*>();
    stale_ = false;
}

void* TriggerCodeMap::takeSteps(size_t count) {
    static_assert(std::is_trivially_destructible_v<TriggerStep>, "a block's steps are dropped with its memory");
    // Blocks double from a page up to a size that keeps the room left
    // unused in the last block small beside the table.
    constexpr size_t kFirstBlock = 4096 / sizeof(TriggerStep);
    constexpr size_t kLargestBlock = (256 * 1024) / sizeof(TriggerStep);
    if (blocks_.empty() || blocks_.back().size - blocks_.back().used < count) {
        const size_t size = std::max(count, blocks_.empty() ? kFirstBlock : std::min(2 * blocks_.back().size, kLargestBlock));
        blocks_.push_back(StepBlock{std::unique_ptr<std::byte[]>(new std::byte[size * sizeof(TriggerStep)]), size, 0});
    }
    StepBlock& block = blocks_.back();
    void* run = block.memory.get() + block.used * sizeof(TriggerStep);
    block.used += count;
    return run;
}

void TriggerCodeMap::appendSteps(std::string_view code, const TriggerGroupList& groups) {
    size_t count = 1 + groups.size();
    for (const TriggerGroup& group : groups) count += group.entries.size();
    auto* step = static_cast<TriggerStep*>(takeSteps(count));
    const TriggerStep* const head =
        new (step++) TriggerStep{.source = &groups, .entries = static_cast<uint32_t>(count - 1)};
    for (const TriggerGroup& group : groups) {
        TriggerStep* gate = new (step++) TriggerStep(stepOf(group.gate, &group));
        gate->entries = static_cast<uint32_t>(group.entries.size());
        for (const TriggerEntry& entry : group.entries) new (step++) TriggerStep(stepOf(entry.ruleSet, &entry));
    }
    heads_.add(code, head);
}

}  // namespace casemix
