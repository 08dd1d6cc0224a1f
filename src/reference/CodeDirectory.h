#pragma once
// One entry per code for the tables that grouping looks every code of a
// record up in: the code's list memberships, its trigger steps, its
// combinations and whether each validation list holds it.
//
// Each of those tables keeps an index of its own, and on tables of tens of
// thousands of codes each probe of each index is a likely cache miss: a
// procedure looked up in five tables costs five. Here a code's entry is one
// cache line holding what every table holds for it, so the table a record
// asks first brings the line in and the tables after it find it there. A
// table joins as a column; what it holds for a code is copied into the
// code's entry when the directory is built, and the table answers its
// lookups from the directory from then on.
//
// A column's value lies at the same place in every entry that holds it.
// Places are given when the directory is sealed: a column may share its
// place with columns that no code is in together with it (a table of
// diagnoses and one of procedures), so that the line holds what a code
// needs although all columns together would not fit. A column that finds
// no place stays out, and its table keeps reading its own index.
//
// Built once when the tables have loaded; read-only, and so safe to read
// from any number of threads, once sealed.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "reference/ShortCode.h"

namespace casemix {

class CodeDirectory {
public:
    // A table's place in each code's entry.
    struct Column {
        uint32_t bit = 0;     // of the entry's mask: set when the table holds the code
        uint32_t words = 0;   // eight-byte words of its value: 0 (only whether it holds the code), 1 or 2
        uint32_t offset = 0;  // of its value in an entry's words, once placed
    };

    // At most this many tables join one directory, with values of at most
    // sixteen bytes aligned to at most eight.
    static constexpr uint32_t kMostColumns = 64;
    static constexpr size_t kLargestValue = 16;

    // A column for values of size bytes (0: the table holds no value, only
    // the code) of a table of about codes codes, before any code is put.
    // False past kMostColumns, after the first code, or for a value too
    // large or too aligned.
    bool addColumn(size_t size, size_t alignment, size_t codes, Column& column);

    // What the table of a column holds for a short code (its number): each
    // code at most once per column (a second value is ignored).
    void put(uint64_t number, const Column& column, const void* value);
    // Lays out the entries of every code put, placing each column's value;
    // nothing may be put after.
    void seal();
    // Once sealed: whether the column has its place in the entries, and the
    // column with its place. A table whose column has none reads its own index.
    bool placed(Column& column) const;

    // The value a placed column holds for the code; nullptr when its table does not hold the code.
    const void* find(uint64_t number, const Column& column) const {
        const Entry* entry = entryOf(number);
        if (entry == nullptr || (entry->mask >> column.bit & 1) == 0) return nullptr;
        return entry->words + column.offset;
    }
    bool holds(uint64_t number, const Column& column) const { return find(number, column) != nullptr; }

private:
    static constexpr size_t kWord = sizeof(uint64_t);
    static constexpr size_t kWordsInLine = 6;

    // The values lie in bytes, which may hold objects of any type copied in.
    struct alignas(64) Entry {
        uint64_t key = 0;   // the code's number with bit 7 set; 0 for a free entry
        uint64_t mask = 0;  // the columns holding the code
        alignas(kWord) std::byte words[kWordsInLine * kWord] = {};
    };
    struct Put {
        uint64_t number;
        uint32_t bit;  // the column's
        uint64_t value[2];
    };
    static constexpr uint32_t kUnplaced = ~uint32_t{0};  // the offset of a column that has no place

    static uint64_t keyOf(uint64_t number) { return number | 0x80; }
    // The entry of the code, made free of values when the code is new.
    size_t entryFor(uint64_t number);
    // Room for codes at most half full, keeping the codes held.
    void sizeEntries(size_t codes);

    const Entry* entryOf(uint64_t number) const {
        const uint64_t key = keyOf(number);
        for (size_t at = shortCodeSlot(key, shift_);; at = (at + 1) & lastEntry_) {
            const Entry& entry = entries_[at];
            if (entry.key == key) return &entry;
            if (entry.key == 0) return nullptr;
        }
    }

    // A power of two long, at most half used; two free entries until sealed,
    // so that a lookup before then finds nothing.
    std::vector<Entry> entries_ = std::vector<Entry>(2);
    size_t lastEntry_ = 1;  // entries_.size() - 1, for probing
    int shift_ = 63;
    size_t used_ = 0;
    std::vector<Put> put_;  // until sealed
    size_t expected_ = 0;   // puts the columns expect
    std::vector<Column> columns_;  // each column's words and place, by its bit
};

// Where a table stands in a directory: joined (its column taken, its codes
// not yet put), then reading from it. A copy of the table starts outside
// any directory and reads its own slots, as it may outlive the directory.
class DirectoryLink {
public:
    DirectoryLink() = default;
    DirectoryLink(const DirectoryLink&) noexcept {}
    DirectoryLink& operator=(const DirectoryLink&) noexcept {
        leave();
        return *this;
    }
    DirectoryLink(DirectoryLink&&) noexcept = default;
    DirectoryLink& operator=(DirectoryLink&&) noexcept = default;

    bool join(CodeDirectory& directory, size_t size, size_t alignment, size_t codes) {
        leave();
        joined_ = directory.addColumn(size, alignment, codes, column_);
        return joined_;
    }
    bool joined() const { return joined_; }
    const CodeDirectory::Column& column() const { return column_; }
    // Once the directory is sealed: the table reads from it from now on, if
    // its column found a place; the directory must outlive its lookups.
    bool read(const CodeDirectory& directory) {
        const bool placed = joined_ && directory.placed(column_);
        joined_ = false;
        directory_ = placed ? &directory : nullptr;
        return placed;
    }
    void leave() {
        directory_ = nullptr;
        joined_ = false;
    }
    // The directory the table reads from; nullptr when it reads its own slots.
    const CodeDirectory* directory() const { return directory_; }

private:
    const CodeDirectory* directory_ = nullptr;
    CodeDirectory::Column column_;
    bool joined_ = false;
};

}  // namespace casemix
