#include "reference/ValidationList.h"

#include <algorithm>
#include <bit>
#include <functional>

#include "records/ItemMap.h"

namespace casemix {

namespace {

constexpr size_t kLongestShortCode = 7;

// A code of at most seven bytes as one number: its bytes from the top byte
// down and its length in the lowest byte, so no two codes share a number.
uint64_t shortCodeNumber(std::string_view code) { return namePrefix(code) | code.size(); }

}  // namespace

ValidationList::ValidationList(std::initializer_list<std::string> codes) {
    for (const std::string& code : codes) insert(code);
}

bool ValidationList::insert(const std::string& code) {
    if (!codes_.insert(code).second) return false;
    if (code.size() <= kLongestShortCode) insertShort(shortCodeNumber(code));
    return true;
}

bool ValidationList::contains(std::string_view code) const {
    if (code.size() > kLongestShortCode) {
        return codes_.find(code, boost::hash<std::string_view>(), std::equal_to<>()) != codes_.end();
    }
    if (shortCodes_.empty()) return false;
    const uint64_t number = shortCodeNumber(code);
    for (size_t slot = slotOf(number);; slot = (slot + 1) & (shortCodes_.size() - 1)) {
        if (shortCodes_[slot] == number) return true;
        if (shortCodes_[slot] == kFree) return false;
    }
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
    size_t slot = slotOf(number);
    while (shortCodes_[slot] != kFree) slot = (slot + 1) & (shortCodes_.size() - 1);
    shortCodes_[slot] = number;
    ++shortCount_;
}

// The top bits of a multiplicative hash: the table is a power of two long.
size_t ValidationList::slotOf(uint64_t number) const {
    return static_cast<size_t>((number * 0x9E3779B97F4A7C15ull) >> shift_);
}

}  // namespace casemix
