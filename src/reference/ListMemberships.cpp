#include "reference/ListMemberships.h"

#include <algorithm>

namespace casemix {

uint32_t ListMemberships::number(const CodeList* list) {
    return numbers_.try_emplace(list, static_cast<uint32_t>(numbers_.size() + 1)).first->second;
}

uint32_t ListMemberships::numberOf(const CodeList* list) const {
    const auto found = numbers_.find(list);
    return found == numbers_.end() ? 0 : found->second;
}

void ListMemberships::clear() {
    numbers_.clear();
    added_.clear();
    memberships_.clear();
    codes_.reset(0);
}

void ListMemberships::add(std::string_view code, uint32_t list, ListedValue listed) {
    const uint64_t key = isShortCode(code) ? shortCodeNumber(code) : kLongCode;
    added_.push_back(Listed{key, code, list, static_cast<uint32_t>(added_.size()), listed});
}

void ListMemberships::build() {
    std::vector<Listed> all;
    all.swap(added_);
    const auto sameCode = [](const Listed& a, const Listed& b) {
        return a.key == b.key && (a.key != kLongCode || a.code == b.code);
    };
    // Each code's memberships side by side, in list order, a list's rows in the order added.
    std::sort(all.begin(), all.end(), [](const Listed& a, const Listed& b) {
        if (a.key != b.key) return a.key < b.key;
        if (a.key == kLongCode && a.code != b.code) return a.code < b.code;
        if (a.list != b.list) return a.list < b.list;
        return a.order < b.order;
    });
    size_t codes = 0;
    for (size_t i = 0; i < all.size(); ++i) codes += (i == 0 || !sameCode(all[i], all[i - 1])) ? 1 : 0;
    codes_.reset(codes);
    memberships_.clear();
    memberships_.reserve(all.size());
    for (size_t first = 0; first < all.size();) {
        const auto begin = static_cast<uint32_t>(memberships_.size());
        uint64_t listsOfCode = 0;
        size_t end = first;
        for (; end < all.size() && sameCode(all[end], all[first]); ++end) {
            // The last row of a code in a list is the one the list holds.
            if (end + 1 < all.size() && all[end + 1].list == all[end].list && sameCode(all[end + 1], all[end])) continue;
            listsOfCode |= uint64_t{1} << (all[end].list & 63);
            memberships_.push_back(Membership{all[end].list, all[end].listed});
        }
        codes_.add(all[first].code,
                   Range{listsOfCode, begin, static_cast<uint32_t>(memberships_.size()) - begin});
        first = end;
    }
}

}  // namespace casemix
