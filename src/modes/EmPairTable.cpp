#include "modes/EmPairTable.h"

#include <algorithm>
#include <string_view>

namespace casemix {

namespace {

constexpr std::string_view kInvestigationMark = "I ";
constexpr std::string_view kTreatmentMark = "+T ";

EmPairTable::PairGroups pairGroupsOf(const TriggerGroupList& groups) {
    EmPairTable::PairGroups pair{&groups, nullptr};
    for (const TriggerGroup& group : groups) {
        for (const TriggerEntry& entry : group.entries) {
            if (pair.lowestHrg == nullptr || entry.hrg < *pair.lowestHrg) pair.lowestHrg = &entry.hrg;
        }
    }
    return pair;
}

bool readsTheHrg(const RuleSet* ruleSet) {
    if (ruleSet == nullptr) return false;
    for (const Rule& rule : ruleSet->rules)
        if (rule.dataItem == "HRG") return true;
    return false;
}

bool groupsReadTheHrg(const TriggerGroupList& groups) {
    for (const TriggerGroup& group : groups) {
        if (readsTheHrg(group.gate)) return true;
        for (const TriggerEntry& entry : group.entries)
            if (readsTheHrg(entry.ruleSet)) return true;
    }
    return false;
}

}  // namespace

void EmPairTable::build(const TriggerCodeMap& combinations) {
    combinations_ = &combinations;
    partners_.clear();
    rulesReadTheHrg_ = false;
    keys_.clear();
    keys_.reserve(combinations.size());  // never reallocated: the table points into it
    pairs_.reset(combinations.size());
    for (const auto& [code, groups] : combinations) {
        const std::string_view key = code;
        if (!key.starts_with(kInvestigationMark)) continue;
        keys_.push_back(pairGroupsOf(groups));
        rulesReadTheHrg_ = rulesReadTheHrg_ || groupsReadTheHrg(groups);
        // Every split of the key is indexed: a key is one text, so two keys
        // never give the same pair, and the pair looked up finds its key
        // whichever split that is.
        for (size_t mark = key.find(kTreatmentMark, kInvestigationMark.size()); mark != std::string_view::npos;
             mark = key.find(kTreatmentMark, mark + 1)) {
            const std::string_view investigation = key.substr(kInvestigationMark.size(), mark - kInvestigationMark.size());
            const std::string_view treatment = key.substr(mark + kTreatmentMark.size());
            if (isShortCode(investigation) && isShortCode(treatment))
                pairs_.add(shortCodeNumber(investigation), shortCodeNumber(treatment), &keys_.back());
            partners_[std::string(investigation)].push_back(Partner{std::string(treatment), &keys_.back()});
        }
    }
}

void EmPairTable::pairsOf(const std::vector<std::string>& investigations, const std::vector<std::string>& treatments,
                          std::vector<AttendancePair>& pairs) const {
    pairs.clear();
    if (partners_.empty() || investigations.empty() || treatments.empty()) return;
    boost::unordered_map<std::string_view, size_t> firstTreatment;
    firstTreatment.reserve(treatments.size());
    for (size_t t = 0; t < treatments.size(); ++t) firstTreatment.try_emplace(treatments[t], t);
    boost::unordered_map<std::string_view, size_t> firstInvestigation;
    firstInvestigation.reserve(investigations.size());
    for (size_t i = 0; i < investigations.size(); ++i) {
        if (!firstInvestigation.try_emplace(investigations[i], i).second) continue;
        const auto partners = partners_.find(investigations[i]);
        if (partners == partners_.end()) continue;
        const size_t start = pairs.size();
        for (const Partner& partner : partners->second) {
            const auto treatment = firstTreatment.find(std::string_view(partner.treatment));
            if (treatment != firstTreatment.end()) pairs.push_back(AttendancePair{i, treatment->second, *partner.groups});
        }
        std::sort(pairs.begin() + std::ptrdiff_t(start), pairs.end(),
                  [](const AttendancePair& a, const AttendancePair& b) { return a.treatment < b.treatment; });
    }
}

EmPairTable::PairGroups EmPairTable::findByKey(const std::string& investigation,
                                              const std::string& treatment) const {
    if (combinations_ == nullptr) return {};
    std::string key;
    key.append(kInvestigationMark).append(investigation).append(kTreatmentMark).append(treatment);
    const auto found = combinations_->find(key);
    return found == combinations_->end() ? PairGroups{} : pairGroupsOf(found->second);
}

}  // namespace casemix
