#include "cli/TextEncoding.h"

#include <cstdint>
#include <cstring>

namespace casemix::cli {

size_t firstInvalidUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t length = text.size();
    size_t at = 0;
    while (at < length) {
        // Most text is ASCII: 32 bytes at a time, then eight, while none has its high bit.
        for (; at + 32 <= length; at += 32) {
            uint64_t words[4];
            std::memcpy(words, bytes + at, 32);
            if (((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ull) != 0) break;
        }
        if (at == length) break;
        if (at + 8 <= length) {
            uint64_t word;
            std::memcpy(&word, bytes + at, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                at += 8;
                continue;
            }
        }
        const unsigned char lead = bytes[at];
        if (lead < 0x80) {
            ++at;
            continue;
        }
        size_t extra;
        unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            if (lead == 0xE0) low = 0xA0;   // overlong
            if (lead == 0xED) high = 0x9F;  // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            if (lead == 0xF0) low = 0x90;   // overlong
            if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
        } else {
            return at;
        }
        if (at + extra >= length) return at;  // cut short by the end
        if (bytes[at + 1] < low || bytes[at + 1] > high) return at;
        for (size_t next = 2; next <= extra; ++next)
            if ((bytes[at + next] & 0xC0) != 0x80) return at;
        at += extra + 1;
    }
    return std::string_view::npos;
}

void appendLatin1AsUtf8(std::string_view text, std::string& out) {
    out.reserve(out.size() + text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out.push_back(c);
        } else {
            out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
}

bool decodeLine(std::string_view line, InputEncoding encoding, std::string& out, size_t* badByte) {
    if (encoding == InputEncoding::latin1) {
        out.clear();
        appendLatin1AsUtf8(line, out);
        return true;
    }
    const size_t bad = firstInvalidUtf8(line);
    if (bad != std::string_view::npos) {
        if (badByte != nullptr) *badByte = bad;
        return false;
    }
    out.assign(line);
    return true;
}

}  // namespace casemix::cli
