#include "reference/TriggerRows.h"

#include <functional>

namespace casemix {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

template <class Map>
typename Map::mapped_type& findOrAdd(Map& map, std::string_view key, bool* added = nullptr) {
    const auto found = map.find(key, boost::hash<std::string_view>(), std::equal_to<>());
    if (added != nullptr) *added = found == map.end();
    return found != map.end() ? found->second : map.try_emplace(std::string(key)).first->second;
}

}  // namespace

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
    const NamedRuleSet* ruleSet = ruleSets_.find(f[3]);
    if (!lastGate_ || lastGate_->set->name != f[6]) lastGate_ = ruleSets_.find(f[6]);
    if (!ruleSet || !lastGate_) return Outcome::stopped;
    const std::string_view component = f[0];
    const bool combinedProcedures = (startsWith(component, "Core") || startsWith(component, "URad")) && f[1] == "Combination";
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
        const auto [code, added] = lastCodes_->try_emplace(std::string(f[2]));
        if (added && merges_) made_[lastMade_].codesMade.push_back(&code->first);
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

void TriggerRows::mergeInto(Tables& earlier) {
    // Tables first made here come in the order one builder would have made them.
    for (TableMade& made : made_) {
        bool added = false;
        TriggerCodeMap& codes = findOrAdd(findOrAdd(earlier, made.component), made.codeKind, &added);
        if (added)
            codes = std::move(*made.codes);  // the nodes move whole: the steps still point at their groups
        else
            codes.mergeLater(*made.codes, made.codesMade);
    }
    made_.clear();
    tables_.clear();
    lastCodes_ = nullptr;
    lastGroups_ = nullptr;
}

}  // namespace casemix
