#pragma once
// A hash for the short codes of the reference tables (procedure, diagnosis
// and specialty codes of a few bytes): a code of up to eight bytes is read
// in at most two loads, longer ones eight bytes at a time, and the result is
// mixed with the length, without the byte-by-byte combining of the general
// string hash.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "records/NamePrefix.h"

namespace casemix {

struct CodeHash {
    size_t operator()(std::string_view code) const noexcept {
        const size_t size = code.size();
        const char* bytes = code.data();
        uint64_t hash = size * 0x9E3779B97F4A7C15ull;
        if (size >= 8) {
            // Whole words, then the last eight bytes (overlapping the previous word when the size is not a multiple).
            size_t at = 0;
            for (; at + 8 < size; at += 8) hash = mixed(hash ^ load64(bytes + at));
            return static_cast<size_t>(mixed(hash ^ load64(bytes + size - 8)));
        }
        // A shorter code is its bytes as one number; with the length they tell codes apart.
        return static_cast<size_t>(mixed(hash ^ namePrefix(code)));
    }

private:
    static uint64_t load64(const char* bytes) {
        uint64_t word;
        std::memcpy(&word, bytes, 8);
        return word;
    }
    static uint64_t mixed(uint64_t value) {
        value *= 0xFF51AFD7ED558CCDull;
        return value ^ (value >> 32);
    }
};

}  // namespace casemix
