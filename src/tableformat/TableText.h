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

namespace casemix {

inline bool isTableTextByte(unsigned char b) { return (b >= 0x20 && b != 0x7f) || (b >= 0x09 && b <= 0x0d); }

// The offset of the first byte no table text holds, or npos.
inline size_t firstNonTextByte(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size(); ++i)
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
