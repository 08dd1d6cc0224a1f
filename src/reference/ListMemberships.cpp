#include "reference/ListMemberships.h"

#include <algorithm>
#include <type_traits>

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
    addedLong_.clear();
    memberships_.clear();
    codes_.reset(0);
}

void ListMemberships::add(std::string_view code, uint32_t list, ListedValue listed) {
    const auto order = static_cast<uint32_t>(added_.size() + addedLong_.size());
    if (isShortCode(code))
        added_.push_back(Listed{shortCodeNumber(code), list, order, listed});
    else
        addedLong_.push_back(LongListed{code, list, order, listed});
}

void ListMemberships::Batch::add(std::string_view code, uint32_t place, ListedValue listed) {
    const auto order = static_cast<uint32_t>(short_.size() + long_.size());
    if (isShortCode(code))
        short_.push_back(Listed{shortCodeNumber(code), place, order, listed});
    else
        long_.push_back(LongListed{code, place, order, listed});
}

void ListMemberships::add(Batch&& batch, std::span<const uint32_t> numbers) {
    const auto first = static_cast<uint32_t>(rowsAdded());
    const auto renumber = [&](auto& rows, auto& into) {
        for (auto& row : rows) {
            row.list = numbers[row.list];
            row.order += first;
        }
        // The first batch's rows are taken over, so that they are held once.
        if (into.empty()) {
            into.swap(rows);
        } else {
            into.insert(into.end(), rows.begin(), rows.end());
        }
        std::decay_t<decltype(rows)>().swap(rows);
    };
    renumber(batch.short_, added_);
    renumber(batch.long_, addedLong_);
}

template <class Row, class SameCode, class AddCode>
void ListMemberships::gather(const std::vector<Row>& rows, SameCode sameCode, AddCode addCode) {
    for (size_t first = 0; first < rows.size();) {
        const auto begin = static_cast<uint32_t>(memberships_.size());
        uint64_t listsOfCode = 0;
        size_t end = first;
        for (; end < rows.size() && sameCode(rows[end], rows[first]); ++end) {
            // The last row of a code in a list is the one the list holds.
            if (end + 1 < rows.size() && rows[end + 1].list == rows[end].list && sameCode(rows[end + 1], rows[end])) continue;
            listsOfCode |= uint64_t{1} << (rows[end].list & 63);
            memberships_.push_back(Membership{rows[end].list, rows[end].listed});
        }
        addCode(rows[first], Range{listsOfCode, begin, static_cast<uint32_t>(memberships_.size()) - begin});
        first = end;
    }
}

void ListMemberships::build() {
    std::vector<Listed> shortRows;
    std::vector<LongListed> longRows;
    shortRows.swap(added_);
    longRows.swap(addedLong_);
    const auto sameShort = [](const Listed& a, const Listed& b) { return a.key == b.key; };
    const auto sameLong = [](const LongListed& a, const LongListed& b) { return a.code == b.code; };
    // Each code's memberships side by side, in list order, a list's rows in the order added.
    std::sort(shortRows.begin(), shortRows.end(), [](const Listed& a, const Listed& b) {
        if (a.key != b.key) return a.key < b.key;
        return a.list != b.list ? a.list < b.list : a.order < b.order;
    });
    std::sort(longRows.begin(), longRows.end(), [](const LongListed& a, const LongListed& b) {
        if (a.code != b.code) return a.code < b.code;
        return a.list != b.list ? a.list < b.list : a.order < b.order;
    });
    // The codes among sorted rows: a code's rows lie side by side.
    const auto codesIn = [](const auto& rows, const auto& sameCode) {
        size_t codes = 0;
        for (size_t i = 0; i < rows.size(); ++i) codes += (i == 0 || !sameCode(rows[i], rows[i - 1])) ? 1 : 0;
        return codes;
    };
    codes_.reset(codesIn(shortRows, sameShort) + codesIn(longRows, sameLong));
    memberships_.clear();
    memberships_.reserve(shortRows.size() + longRows.size());
    gather(shortRows, sameShort, [this](const Listed& row, const Range& range) { codes_.addShort(row.key, range); });
    gather(longRows, sameLong, [this](const LongListed& row, const Range& range) { codes_.add(row.code, range); });
}

}  // namespace casemix
