#include "reference/Trigger.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <type_traits>

namespace casemix {
namespace {

TriggerStep stepOf(const RuleSet* ruleSet, const void* source) {
    TriggerStep step;
    step.source = source;
    StepRuleSet::of(ruleSet).fill(step);
    return step;
}

}  // namespace

void TriggerCodeMap::compile() {
    dropSteps();
    heads_.reset(size());
    for (const auto& [code, groups] : *this) heads_.add(code, appendSteps(groups));
    // The steps find every code now: the map's own index would only hold memory.
    forgetIndex();
}

void TriggerCodeMap::addSteps(std::string_view code, const TriggerGroupList& groups) {
    if (stale_) return;  // all is laid out again at the end
    if (blocks_.empty()) heads_.reset(0);
    heads_.add(code, appendSteps(groups));
}

void TriggerCodeMap::finishSteps() {
    if (stale_ || heads_.size() != size()) {
        compile();
        return;
    }
    forgetIndex();
}

void TriggerCodeMap::mergeLater(TriggerCodeMap& later, std::span<const CodeMade> laterCodes) {
    // Steps stay right where each table has every code laid out.
    const bool keepSteps = !stale_ && heads_.size() == size() && !later.stale_ && later.heads_.size() == later.size();
    for (const CodeMade& made : laterCodes) {
        const auto [at, added] = try_emplace(*made.code);
        TriggerGroupList& groups = at->second;
        if (added) {
            // The groups' vector moves, not the groups: their steps still point at them.
            groups = std::move(*made.groups);
            const TriggerStep* const* head = keepSteps ? later.heads_.find(*made.code) : nullptr;
            if (head != nullptr) {
                const_cast<TriggerStep*>(*head)->source = &groups;  // a step of a block this table takes over
                heads_.add(at->first, *head);
            }
            continue;
        }
        // As a code met again: only the last group grows.
        TriggerGroupList& more = *made.groups;
        size_t first = 0;
        if (!groups.empty() && !more.empty() && groups.back().gate == more.front().gate) {
            std::vector<TriggerEntry>& entries = groups.back().entries;
            entries.insert(entries.end(), std::make_move_iterator(more.front().entries.begin()),
                           std::make_move_iterator(more.front().entries.end()));
            first = 1;
        }
        for (size_t i = first; i < more.size(); ++i) groups.push_back(std::move(more[i]));
        // The groups may have moved: the code's steps are laid out again, the old ones left unread.
        if (keepSteps) {
            heads_.assign(at->first, appendSteps(groups));
        } else {
            stale_ = true;
        }
    }
    if (keepSteps) {
        // Steps already taken over lie in the later table's blocks, which never move.
        for (StepBlock& block : later.blocks_) blocks_.push_back(std::move(block));
    } else {
        stale_ = true;
    }
    later.clear();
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

const TriggerStep* TriggerCodeMap::appendSteps(const TriggerGroupList& groups) {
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
    return head;
}

}  // namespace casemix
