#include "modes/EmPairTable.h"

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

}  // namespace

void EmPairTable::build(const TriggerCodeMap& combinations) {
    combinations_ = &combinations;
    keys_.clear();
    keys_.reserve(combinations.size());  // never reallocated: the table points into it
    pairs_.reset(combinations.size());
    for (const auto& [code, groups] : combinations) {
        const std::string_view key = code;
        if (!key.starts_with(kInvestigationMark)) continue;
        keys_.push_back(pairGroupsOf(groups));
        // Every split of the key is indexed: a key is one text, so two keys
        // never give the same pair, and the pair looked up finds its key
        // whichever split that is.
        for (size_t mark = key.find(kTreatmentMark, kInvestigationMark.size()); mark != std::string_view::npos;
             mark = key.find(kTreatmentMark, mark + 1)) {
            const std::string_view investigation = key.substr(kInvestigationMark.size(), mark - kInvestigationMark.size());
            const std::string_view treatment = key.substr(mark + kTreatmentMark.size());
            if (isShortCode(investigation) && isShortCode(treatment))
                pairs_.add(shortCodeNumber(investigation), shortCodeNumber(treatment), &keys_.back());
        }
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
