#pragma once
// The codes of one validation list. Every listed item of every request is
// looked up, so codes of up to seven bytes are also kept as numbers (their
// bytes and length) in an open-addressed table: such a lookup loads the code
// in two reads and probes a slot or two, with no hash of its text.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <boost/functional/hash.hpp>
#include <boost/unordered_map.hpp>

#include "reference/CompactText.h"
#include "reference/ShortCode.h"

namespace casemix {

class ValidationList {
public:
    // The hash of a code's text, as boost hashes a string: the codes are
    // walked in the order it puts them in.
    struct TextHash {
        size_t operator()(std::string_view code) const { return boost::hash<std::string_view>()(code); }
    };
    // Each code with the 1-based row of ValidationLists that listed it first.
    using Codes = boost::unordered_map<CompactText, int32_t, TextHash>;

    ValidationList() = default;
    ValidationList(std::initializer_list<std::string> codes);

    // False when the code was listed already (it keeps its first row).
    bool insert(const std::string& code, int32_t row = 0);
    bool contains(std::string_view code) const {
        if (!isShortCode(code)) return containsLong(code);
        if (shortCodes_.empty()) return false;
        const uint64_t number = shortCodeNumber(code);
        for (size_t slot = shortCodeSlot(number, shift_);; slot = (slot + 1) & (shortCodes_.size() - 1)) {
            if (shortCodes_[slot] == number) return true;
            if (shortCodes_[slot] == kFree) return false;
        }
    }

    // The row that listed the code; 0 when it is not listed. A slow lookup,
    // for explanations only.
    int32_t rowOf(std::string_view code) const;

    size_t size() const { return codes_.size(); }
    bool empty() const { return codes_.empty(); }
    Codes::const_iterator begin() const { return codes_.begin(); }
    Codes::const_iterator end() const { return codes_.end(); }

    // Lists are equal when they hold the same codes, wherever they were listed.
    friend bool operator==(const ValidationList& a, const ValidationList& b) {
        if (a.codes_.size() != b.codes_.size()) return false;
        for (const auto& entry : a.codes_)
            if (b.codes_.find(entry.first) == b.codes_.end()) return false;
        return true;
    }

private:
    // No code's number: its lowest byte, the length, is at most seven.
    static constexpr uint64_t kFree = ~uint64_t{0};

    bool containsLong(std::string_view code) const;
    void insertShort(uint64_t number);

    Codes codes_;
    std::vector<uint64_t> shortCodes_;  // a power of two long, at most half used
    size_t shortCount_ = 0;
    int shift_ = 64;  // 64 less the bits of a slot's position
};

}  // namespace casemix
