#include "modes/EmPairTable.h"

#include <string_view>

namespace casemix {

namespace {

constexpr std::string_view kInvestigationMark = "I ";
constexpr std::string_view kTreatmentMark = "+T ";

}  // namespace

void EmPairTable::build(const TriggerCodeMap& combinations) {
    combinations_ = &combinations;
    pairs_.reset(combinations.size());
    for (const auto& [code, groups] : combinations) {
        const std::string_view key = code;
        if (!key.starts_with(kInvestigationMark)) continue;
        // Every split of the key is indexed: a key is one text, so two keys
        // never give the same pair, and the pair looked up finds its key
        // whichever split that is.
        for (size_t mark = key.find(kTreatmentMark, kInvestigationMark.size()); mark != std::string_view::npos;
             mark = key.find(kTreatmentMark, mark + 1)) {
            const std::string_view investigation = key.substr(kInvestigationMark.size(), mark - kInvestigationMark.size());
            const std::string_view treatment = key.substr(mark + kTreatmentMark.size());
            if (isShortCode(investigation) && isShortCode(treatment))
                pairs_.add(shortCodeNumber(investigation), shortCodeNumber(treatment), &groups);
        }
    }
}

const TriggerGroupList* EmPairTable::findByKey(const std::string& investigation,
                                               const std::string& treatment) const {
    if (combinations_ == nullptr) return nullptr;
    std::string key;
    key.append(kInvestigationMark).append(investigation).append(kTreatmentMark).append(treatment);
    const auto found = combinations_->find(key);
    return found == combinations_->end() ? nullptr : &found->second;
}

}  // namespace casemix
