#pragma once
// Which bytes of a JSON string stand for themselves: all but the quote, the
// reverse solidus and the control characters below 0x20. A writer escapes
// those; a reader finds them unescaped only at the string's end (the quote),
// at an escape or in an error.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace casemix::jsontext {

// The letter after the reverse solidus for each byte that needs an escape
// ('u' for the four hexadecimal digits), 0 for a byte written as it is.
inline constexpr std::array<char, 256> kEscapes = [] {
    std::array<char, 256> escapes{};
    for (int c = 0; c < 0x20; ++c) escapes[c] = 'u';
    escapes['\b'] = 'b';
    escapes['\t'] = 't';
    escapes['\n'] = 'n';
    escapes['\f'] = 'f';
    escapes['\r'] = 'r';
    escapes['"'] = '"';
    escapes['\\'] = '\\';
    return escapes;
}();

inline bool needsEscape(char c) { return kEscapes[static_cast<unsigned char>(c)] != 0; }

// The length of text's leading run of bytes that need no escape. Eight
// bytes at a time: a flag is set in each byte below 0x20 or equal to the
// quote or the reverse solidus; a false flag can only follow a true one, so
// the lowest flag marks the first such byte.
inline size_t unescapedLength(std::string_view text) {
    size_t at = 0;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t kOnes = 0x0101010101010101ull;
        constexpr uint64_t kHigh = 0x8080808080808080ull;
        for (; at + 8 <= text.size(); at += 8) {
            uint64_t bytes;
            std::memcpy(&bytes, text.data() + at, 8);
            const uint64_t quote = bytes ^ (kOnes * '"');
            const uint64_t solidus = bytes ^ (kOnes * '\\');
            const uint64_t flags = (((bytes - kOnes * 0x20) & ~bytes) | ((quote - kOnes) & ~quote) |
                                    ((solidus - kOnes) & ~solidus)) &
                                   kHigh;
            if (flags != 0) return at + static_cast<size_t>(std::countr_zero(flags)) / 8;
        }
    }
    while (at < text.size() && !needsEscape(text[at])) ++at;
    return at;
}

}  // namespace casemix::jsontext
