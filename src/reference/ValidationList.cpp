#include "reference/ValidationList.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <utility>

namespace casemix {

ValidationList::ValidationList(std::initializer_list<std::string> codes) {
    for (const std::string& code : codes) insert(code);
}

bool ValidationList::insert(std::string_view code, int32_t row) {
    link_.leave();
    if (!isShortCode(code)) return longCodes_.try_emplace(CompactText(code), row).second;
    const uint64_t number = shortCodeNumber(code);
    if (shortSlot(number) != kNoSlot) return false;
    insertShort(number, row);
    return true;
}

const int32_t* ValidationList::longRowOf(std::string_view code) const {
    const auto it = longCodes_.find(code, CodeHash(), std::equal_to<>());
    return it == longCodes_.end() ? nullptr : &it->second;
}

int32_t ValidationList::rowOf(std::string_view code) const {
    if (!isShortCode(code)) {
        const int32_t* row = longRowOf(code);
        return row == nullptr ? 0 : *row;
    }
    const size_t slot = shortSlot(shortCodeNumber(code));
    return slot == kNoSlot ? 0 : shortRows_[slot];
}

bool ValidationList::joinDirectory(CodeDirectory& directory) {
    link_.leave();
    return shortCount_ > 0 && link_.join(directory, 0, 1, shortCount_);
}

void ValidationList::fillDirectory(CodeDirectory& directory) const {
    if (!link_.joined()) return;
    for (uint64_t number : shortCodes_)
        if (number != kFree) directory.put(number, link_.column(), nullptr);
}

std::vector<std::string> ValidationList::codes() const {
    std::vector<std::pair<int32_t, std::string>> listed;
    listed.reserve(size());
    for (size_t slot = 0; slot < shortCodes_.size(); ++slot)
        if (shortCodes_[slot] != kFree) listed.emplace_back(shortRows_[slot], shortCodeText(shortCodes_[slot]));
    for (const auto& [code, row] : longCodes_) listed.emplace_back(row, std::string(code));
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> codes;
    codes.reserve(listed.size());
    for (auto& entry : listed) codes.push_back(std::move(entry.second));
    return codes;
}

// Adds a number not held yet, doubling the table first when it would be more than half full.
void ValidationList::insertShort(uint64_t number, int32_t row) {
    if ((shortCount_ + 1) * 2 > shortCodes_.size()) {
        std::vector<uint64_t> codes(std::max<size_t>(16, shortCodes_.size() * 2), kFree);
        std::vector<int32_t> rows(codes.size(), 0);
        codes.swap(shortCodes_);
        rows.swap(shortRows_);
        shift_ = 64 - std::countr_zero(shortCodes_.size());
        shortCount_ = 0;
        for (size_t slot = 0; slot < codes.size(); ++slot) {
            if (codes[slot] != kFree) insertShort(codes[slot], rows[slot]);
        }
    }
    size_t slot = shortCodeSlot(number, shift_);
    while (shortCodes_[slot] != kFree) slot = (slot + 1) & (shortCodes_.size() - 1);
    shortCodes_[slot] = number;
    shortRows_[slot] = row;
    ++shortCount_;
}

bool operator==(const ValidationList& a, const ValidationList& b) {
    if (a.shortCount_ != b.shortCount_ || a.longCodes_.size() != b.longCodes_.size()) return false;
    for (uint64_t number : a.shortCodes_)
        if (number != ValidationList::kFree && b.shortSlot(number) == ValidationList::kNoSlot) return false;
    for (const auto& entry : a.longCodes_)
        if (!b.containsLong(entry.first)) return false;
    return true;
}

}  // namespace casemix
