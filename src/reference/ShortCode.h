#pragma once
// Codes of up to seven bytes as one number each, for tables that look such
// codes up for every record: equal numbers mean equal codes, so a lookup
// compares numbers instead of texts and hashes with one multiplication.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "records/NamePrefix.h"

namespace casemix {

inline constexpr size_t kLongestShortCode = 7;

inline bool isShortCode(std::string_view code) { return code.size() <= kLongestShortCode; }

// The code's bytes from the top byte down and its length in the lowest byte;
// only for a short code.
inline uint64_t shortCodeNumber(std::string_view code) { return namePrefix(code) | code.size(); }

// The short code a number stands for (shortCodeNumber's inverse).
inline std::string shortCodeText(uint64_t number) {
    std::string code(static_cast<size_t>(number & 0xFF), '\0');
    for (size_t i = 0; i < code.size(); ++i) code[i] = static_cast<char>(number >> (56 - 8 * i));
    return code;
}

// The size of an open-addressed table for about count entries (a power of
// two, at least 16, at most half used) and the shift of its slot hash.
struct OpenTableSize {
    size_t slots = 16;
    int shift = 60;
};
inline OpenTableSize openTableSize(size_t count) {
    OpenTableSize size;
    while (size.slots < count * 2) {
        size.slots *= 2;
        --size.shift;
    }
    return size;
}

// A slot of an open-addressed table of 2^(64 - shift) slots: the top bits of
// a multiplicative hash.
inline size_t shortCodeSlot(uint64_t number, int shift) {
    return static_cast<size_t>((number * 0x9E3779B97F4A7C15ull) >> shift);
}

}  // namespace casemix
