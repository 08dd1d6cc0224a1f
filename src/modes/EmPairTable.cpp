#include "modes/EmPairTable.h"

#include <bit>
#include <string_view>

namespace casemix {

namespace {

constexpr std::string_view kInvestigationMark = "I ";
constexpr std::string_view kTreatmentMark = "+T ";

}  // namespace

void EmPairTable::build(const TriggerCodeMap& combinations) {
    combinations_ = &combinations;
    size_t count = 16;
    while (count < combinations.size() * 2) count *= 2;
    slots_.assign(count, Slot{});
    shift_ = 64 - std::countr_zero(count);
    used_ = 0;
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
                add(shortCodeNumber(investigation), shortCodeNumber(treatment), &groups);
        }
    }
}

const TriggerGroupList* EmPairTable::find(const std::string& investigation, const std::string& treatment) const {
    if (combinations_ == nullptr) return nullptr;
    if (!isShortCode(investigation) || !isShortCode(treatment)) {
        std::string key;
        key.append(kInvestigationMark).append(investigation).append(kTreatmentMark).append(treatment);
        const auto found = combinations_->find(key);
        return found == combinations_->end() ? nullptr : &found->second;
    }
    const uint64_t first = shortCodeNumber(investigation);
    const uint64_t second = shortCodeNumber(treatment);
    for (size_t slot = slotOf(first, second);; slot = (slot + 1) & (slots_.size() - 1)) {
        const Slot& held = slots_[slot];
        if (held.groups == nullptr) return nullptr;
        if (held.investigation == first && held.treatment == second) return held.groups;
    }
}

void EmPairTable::add(uint64_t investigation, uint64_t treatment, const TriggerGroupList* groups) {
    // A key with more than one treatment mark gives more than one pair.
    if ((used_ + 1) * 2 > slots_.size()) {
        std::vector<Slot> previous(slots_.size() * 2);
        previous.swap(slots_);
        shift_ = 64 - std::countr_zero(slots_.size());
        used_ = 0;
        for (const Slot& held : previous) {
            if (held.groups != nullptr) add(held.investigation, held.treatment, held.groups);
        }
    }
    size_t slot = slotOf(investigation, treatment);
    while (slots_[slot].groups != nullptr) slot = (slot + 1) & (slots_.size() - 1);
    slots_[slot] = Slot{investigation, treatment, groups};
    ++used_;
}

size_t EmPairTable::slotOf(uint64_t investigation, uint64_t treatment) const {
    return shortCodeSlot(investigation ^ std::rotl(treatment * 0xC2B2AE3D27D4EB4Full, 29), shift_);
}

}  // namespace casemix
