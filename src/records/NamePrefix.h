#pragma once
// A text's first eight bytes as one number, read without a loop: names and
// codes are compared, ordered and hashed by it before their text is looked at.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace casemix {

// A name's first eight bytes as a big-endian number, zero-padded: ordering
// the numbers orders the names by those bytes.
inline uint64_t namePrefix(std::string_view name) {
    if (name.size() >= 8) {
        uint64_t bytes;
        std::memcpy(&bytes, name.data(), 8);
        if constexpr (std::endian::native == std::endian::little) bytes = __builtin_bswap64(bytes);
        return bytes;
    }
    // Shorter names are read in two overlapping loads (or three bytes) without
    // a loop: every lookup of a short name passes here.
    const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
    const size_t size = name.size();
    uint64_t little = 0;  // byte i at bits 8i
    if (size >= 4) {
        uint32_t low, high;
        std::memcpy(&low, bytes, 4);
        std::memcpy(&high, bytes + size - 4, 4);
        if constexpr (std::endian::native != std::endian::little) {
            low = __builtin_bswap32(low);
            high = __builtin_bswap32(high);
        }
        little = uint64_t{low} | (uint64_t{high} << (8 * (size - 4)));
    } else if (size > 0) {
        little = uint64_t{bytes[0]} | (uint64_t{bytes[size / 2]} << (8 * (size / 2))) |
                 (uint64_t{bytes[size - 1]} << (8 * (size - 1)));
    }
    return __builtin_bswap64(little);
}

}  // namespace casemix
