#pragma once
// The codes of one validation list. Every listed item of every request is
// looked up, so codes of up to seven bytes, nearly all, are kept as numbers
// (their bytes and length) in an open-addressed table: such a lookup loads
// the code in two reads and probes a slot or two, with no hash of its text.
// The row that listed each code sits in an array beside the numbers, read
// only by explanations, so a lookup reads eight bytes a slot. The few longer
// codes go to a map of their own. Nothing keeps a node per code: a set of
// tens of thousands of codes loads without an allocation for each.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <boost/unordered_map.hpp>

#include "records/CodeHash.h"
#include "reference/CodeDirectory.h"
#include "reference/CompactText.h"
#include "reference/ShortCode.h"

namespace casemix {

class ValidationList {
public:
    ValidationList() = default;
    ValidationList(std::initializer_list<std::string> codes);

    // False when the code was listed already (it keeps its first row).
    bool insert(std::string_view code, int32_t row = 0);
    bool contains(std::string_view code) const {
        if (!isShortCode(code)) return containsLong(code);
        if (const CodeDirectory* directory = link_.directory())
            return directory->holds(shortCodeNumber(code), link_.column());
        return shortSlot(shortCodeNumber(code)) != kNoSlot;
    }

    // Joins the directory as a column that only says whether the list holds
    // a code, as a code index does (see CodeIndex). Inserting leaves the
    // directory, and so does joining another. False for an empty list or
    // when the directory takes no more columns.
    bool joinDirectory(CodeDirectory& directory);
    void fillDirectory(CodeDirectory& directory) const;
    bool readDirectory(const CodeDirectory& directory) { return link_.read(directory); }

    // The row that listed the code; 0 when it is not listed.
    int32_t rowOf(std::string_view code) const;

    // Every code, in the order of the rows that listed them (codes inserted
    // without a row first, in the order of their texts).
    std::vector<std::string> codes() const;

    size_t size() const { return shortCount_ + longCodes_.size(); }
    bool empty() const { return size() == 0; }

    // Lists are equal when they hold the same codes, wherever they were listed.
    friend bool operator==(const ValidationList& a, const ValidationList& b);

private:
    // No code's number: its lowest byte, the length, is at most seven.
    static constexpr uint64_t kFree = ~uint64_t{0};
    static constexpr size_t kNoSlot = ~size_t{0};

    // The slot holding the short code's number; kNoSlot when it is not listed.
    size_t shortSlot(uint64_t number) const {
        if (shortCodes_.empty()) return kNoSlot;
        for (size_t slot = shortCodeSlot(number, shift_);; slot = (slot + 1) & (shortCodes_.size() - 1)) {
            if (shortCodes_[slot] == number) return slot;
            if (shortCodes_[slot] == kFree) return kNoSlot;
        }
    }
    bool containsLong(std::string_view code) const { return longRowOf(code) != nullptr; }
    // The long code's row; nullptr when it is not listed.
    const int32_t* longRowOf(std::string_view code) const;
    void insertShort(uint64_t number, int32_t row);

    std::vector<uint64_t> shortCodes_;  // a power of two long, at most half used
    std::vector<int32_t> shortRows_;    // the row of the code in the same slot
    size_t shortCount_ = 0;
    int shift_ = 64;  // 64 less the bits of a slot's position
    boost::unordered_map<CompactText, int32_t, CodeHash> longCodes_;
    DirectoryLink link_;
};

}  // namespace casemix
