#include "reference/CodeDirectory.h"

#include <algorithm>
#include <numeric>
#include <span>

namespace casemix {

bool CodeDirectory::addColumn(size_t size, size_t alignment, size_t codes, Column& column) {
    if (columns_.size() == kMostColumns || used_ > 0 || !put_.empty() || size > kLargestValue || alignment == 0 ||
        alignment > alignof(uint64_t))
        return false;
    column = Column{static_cast<uint32_t>(columns_.size()), static_cast<uint32_t>((size + kWord - 1) / kWord), kUnplaced};
    columns_.push_back(column);
    expected_ += codes;
    return true;
}

void CodeDirectory::put(uint64_t number, const Column& column, const void* value) {
    if (put_.empty()) put_.reserve(expected_);
    Put row{number, column.bit, {0, 0}};
    if (column.words > 0) std::memcpy(row.value, value, column.words * kWord);
    put_.push_back(row);
}

bool CodeDirectory::placed(Column& column) const {
    if (column.bit >= columns_.size() || columns_[column.bit].offset == kUnplaced) return false;
    column = columns_[column.bit];
    return true;
}

size_t CodeDirectory::entryFor(uint64_t number) {
    const uint64_t key = keyOf(number);
    size_t at = shortCodeSlot(key, shift_);
    for (; entries_[at].key != 0; at = (at + 1) & lastEntry_)
        if (entries_[at].key == key) return at;
    entries_[at].key = key;
    ++used_;
    return at;
}

void CodeDirectory::sizeEntries(size_t codes) {
    std::vector<Entry> previous;
    previous.swap(entries_);
    const OpenTableSize size = openTableSize(codes);
    entries_.assign(size.slots, Entry{});
    lastEntry_ = entries_.size() - 1;
    shift_ = size.shift;
    used_ = 0;
    for (const Entry& entry : previous)
        if (entry.key != 0) entryFor(entry.key & ~uint64_t{0x80});
}

void CodeDirectory::seal() {
    // The puts of each column, in the order they came (a column's first put wins).
    const auto columns = static_cast<uint32_t>(columns_.size());
    std::vector<uint32_t> firstOf(columns + 1, 0);
    for (const Put& row : put_) ++firstOf[row.bit + 1];
    size_t largest = 0;
    for (uint32_t bit = 0; bit < columns; ++bit) {
        largest = std::max<size_t>(largest, firstOf[bit + 1]);
        firstOf[bit + 1] += firstOf[bit];
    }
    std::vector<uint32_t> byColumn(put_.size());
    {
        std::vector<uint32_t> next(firstOf.begin(), firstOf.end() - 1);
        for (size_t i = 0; i < put_.size(); ++i) byColumn[next[put_[i].bit]++] = static_cast<uint32_t>(i);
    }

    // Every code once, in a table sized for the largest column and grown as
    // more codes come. Most codes are in the largest column, so the table
    // seldom grows, and each put's entry is kept as the code goes in; only
    // after a growth, which moves them, are they found again.
    sizeEntries(largest);
    std::vector<uint32_t> entryOfPut(put_.size());
    bool grown = false;
    for (size_t i = 0; i < put_.size(); ++i) {
        if ((used_ + 1) * 2 > entries_.size()) {
            sizeEntries(entries_.size());
            grown = true;
        }
        entryOfPut[i] = static_cast<uint32_t>(entryFor(put_[i].number));
    }
    if (grown)
        for (size_t i = 0; i < put_.size(); ++i) entryOfPut[i] = static_cast<uint32_t>(entryFor(put_[i].number));

    // Places, the columns with the most codes first: each takes the first
    // words that no entry holding it has given to a column placed before.
    std::vector<uint32_t> order(columns);
    std::iota(order.begin(), order.end(), 0);
    const auto countOf = [&](uint32_t bit) { return firstOf[bit + 1] - firstOf[bit]; };
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return countOf(a) > countOf(b); });
    std::vector<uint8_t> taken(entries_.size(), 0);  // the words given in each entry, a bit each
    for (uint32_t bit : order) {
        Column& column = columns_[bit];
        const std::span<const uint32_t> puts(byColumn.data() + firstOf[bit], countOf(bit));
        const uint32_t words = column.words;
        uint32_t offset = words == 0 ? 0 : kUnplaced;
        for (uint32_t word = 0; offset == kUnplaced && word + words <= kWordsInLine; ++word) {
            const auto wanted = static_cast<uint8_t>(((1u << words) - 1) << word);
            if (std::none_of(puts.begin(), puts.end(), [&](uint32_t i) { return (taken[entryOfPut[i]] & wanted) != 0; }))
                offset = word;
        }
        if (offset == kUnplaced) continue;
        column.offset = static_cast<uint32_t>(offset * kWord);
        const auto wanted = static_cast<uint8_t>(((1u << words) - 1) << offset);
        for (uint32_t i : puts) {
            Entry& entry = entries_[entryOfPut[i]];
            if ((entry.mask >> bit & 1) != 0) continue;  // put twice: the first value stays
            entry.mask |= uint64_t{1} << bit;
            taken[entryOfPut[i]] |= wanted;
            if (words > 0) std::memcpy(entry.words + column.offset, put_[i].value, words * kWord);
        }
    }
    put_.clear();
    put_.shrink_to_fit();
}

}  // namespace casemix
