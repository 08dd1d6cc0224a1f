#pragma once
// A hash for the short codes of the reference tables (procedure and
// diagnosis codes of a few bytes): whole eight-byte words and then the last
// bytes, mixed with the length, without the byte-by-byte combining of the
// general string hash.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace casemix {

struct CodeHash {
    size_t operator()(std::string_view code) const noexcept {
        uint64_t hash = code.size() * 0x9E3779B97F4A7C15ull;
        size_t at = 0;
        for (; at + 8 <= code.size(); at += 8) {
            uint64_t word;
            std::memcpy(&word, code.data() + at, 8);
            hash = mixed(hash ^ word);
        }
        uint64_t tail = 0;
        for (size_t shift = 0; at < code.size(); ++at, shift += 8)
            tail |= uint64_t{static_cast<unsigned char>(code[at])} << shift;
        return static_cast<size_t>(mixed(hash ^ tail));
    }

private:
    static uint64_t mixed(uint64_t value) {
        value *= 0xFF51AFD7ED558CCDull;
        return value ^ (value >> 32);
    }
};

}  // namespace casemix
