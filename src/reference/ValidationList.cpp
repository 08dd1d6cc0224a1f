#include "reference/ValidationList.h"

#include <algorithm>
#include <bit>
#include <functional>

namespace casemix {

ValidationList::ValidationList(std::initializer_list<std::string> codes) {
    for (const std::string& code : codes) insert(code);
}

bool ValidationList::insert(const std::string& code, int32_t row) {
    if (!codes_.try_emplace(code, row).second) return false;
    if (isShortCode(code)) insertShort(shortCodeNumber(code));
    return true;
}

bool ValidationList::containsLong(std::string_view code) const {
    return codes_.find(code, TextHash(), std::equal_to<>()) != codes_.end();
}

int32_t ValidationList::rowOf(std::string_view code) const {
    const auto it = codes_.find(code, TextHash(), std::equal_to<>());
    return it == codes_.end() ? 0 : it->second;
}

void ValidationList::insertShort(uint64_t number) {
    if ((shortCount_ + 1) * 2 > shortCodes_.size()) {
        std::vector<uint64_t> previous(std::max<size_t>(16, shortCodes_.size() * 2), kFree);
        previous.swap(shortCodes_);
        shift_ = 64 - std::countr_zero(shortCodes_.size());
        shortCount_ = 0;
        for (uint64_t held : previous) {
            if (held != kFree) insertShort(held);
        }
    }
    size_t slot = shortCodeSlot(number, shift_);
    while (shortCodes_[slot] != kFree) slot = (slot + 1) & (shortCodes_.size() - 1);
    shortCodes_[slot] = number;
    ++shortCount_;
}

}  // namespace casemix
