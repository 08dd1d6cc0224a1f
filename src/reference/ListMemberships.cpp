#include "reference/ListMemberships.h"

#include <algorithm>
#include <limits>

namespace casemix {

void ListMemberships::build(const boost::unordered_map<std::string, CodeList>& lists) {
    struct Listed {
        uint64_t key;  // the short code's number, or the largest number for a longer code
        std::string_view code;
        uint32_t list;
        ListedValue listed;
    };
    size_t total = 0;
    for (const auto& [name, list] : lists) total += list.size();
    std::vector<Listed> all;
    all.reserve(total);
    numbers_.clear();
    uint32_t number = 0;
    for (const auto& [name, list] : lists) {
        numbers_.emplace(&list, ++number);
        for (const auto& [code, listed] : list) {
            const uint64_t key = isShortCode(code) ? shortCodeNumber(code) : std::numeric_limits<uint64_t>::max();
            all.push_back(Listed{key, code, number, listed});
        }
    }
    // Each code's memberships side by side, in list order.
    std::sort(all.begin(), all.end(), [](const Listed& a, const Listed& b) {
        if (a.key != b.key) return a.key < b.key;
        if (a.code != b.code) return a.code < b.code;
        return a.list < b.list;
    });
    size_t codes = 0;
    for (size_t i = 0; i < all.size(); ++i) codes += (i == 0 || all[i].code != all[i - 1].code) ? 1 : 0;
    codes_.reset(codes);
    memberships_.clear();
    memberships_.reserve(all.size());
    for (size_t first = 0; first < all.size();) {
        size_t end = first;
        uint64_t lists = 0;
        for (; end < all.size() && all[end].code == all[first].code; ++end) lists |= uint64_t{1} << (all[end].list & 63);
        codes_.add(all[first].code, Range{lists, static_cast<uint32_t>(first), static_cast<uint32_t>(end - first)});
        for (size_t i = first; i < end; ++i) memberships_.push_back(Membership{all[i].list, all[i].listed});
        first = end;
    }
}

uint32_t ListMemberships::numberOf(const CodeList* list) const {
    const auto found = numbers_.find(list);
    return found == numbers_.end() ? 0 : found->second;
}

}  // namespace casemix
