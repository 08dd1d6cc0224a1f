#pragma once
// Whether deciphered bytes read as table text. A table holds printable
// characters, tabs, carriage returns and line feeds; the control bytes that
// no table holds make up about one byte in nine of the noise that a wrong
// pass phrase or a damaged block deciphers to, so noise shows within its
// first few bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace casemix {

inline bool isTableTextByte(unsigned char b) { return (b >= 0x20 && b != 0x7f) || (b >= 0x09 && b <= 0x0d); }

// The offset of the first byte no table text holds, or npos. Every byte of
// every table is judged as it is deciphered, so sixteen are judged at once
// where the processor can.
inline size_t firstNonTextByte(std::string_view bytes) {
    size_t i = 0;
#ifdef __SSE2__
    const __m128i lastControl = _mm_set1_epi8(0x1F);
    const __m128i tab = _mm_set1_epi8(0x09);
    const __m128i spaces = _mm_set1_epi8(0x0D - 0x09);  // tab, line feed, vertical tab, form feed, carriage return
    const __m128i del = _mm_set1_epi8(0x7F);
    for (; i + 16 <= bytes.size(); i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
        // Unsigned comparisons as "the least of the two is the first".
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(b, lastControl), b);
        const __m128i fromTab = _mm_sub_epi8(b, tab);
        const __m128i space = _mm_cmpeq_epi8(_mm_min_epu8(fromTab, spaces), fromTab);
        const __m128i bad = _mm_or_si128(_mm_andnot_si128(space, control), _mm_cmpeq_epi8(b, del));
        if (_mm_movemask_epi8(bad) != 0) break;  // the byte is found below
    }
#endif
    for (; i < bytes.size(); ++i)
        if (!isTableTextByte(static_cast<unsigned char>(bytes[i]))) return i;
    return std::string_view::npos;
}

// Noise this early is a wrong pass phrase (or a file damaged from its
// start), not a damaged block inside a table.
constexpr size_t kNoiseFromStartBytes = 64;

// Why the file at path is not table text, its first non-text byte at offset at.
inline std::string notTextReason(const std::string& path, uint64_t at) {
    if (at < kNoiseFromStartBytes) return path + ": does not decipher to text: is the pass phrase right?";
    return path + ": damaged: byte " + std::to_string(at) + " does not decipher to text";
}

// The text without what fills its last 8-byte block after the last line
// feed: whatever the producer padded with is never checked. A last block
// without a line feed is part of a last line and stays.
inline std::string_view withoutPadding(std::string_view text) {
    const size_t lastBlock = text.size() < 8 ? 0 : text.size() - (text.size() % 8 == 0 ? 8 : text.size() % 8);
    const size_t lineFeed = text.rfind('\n');
    if (lineFeed == std::string_view::npos || lineFeed < lastBlock) return text;
    return text.substr(0, lineFeed + 1);
}

}  // namespace casemix
