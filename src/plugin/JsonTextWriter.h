#pragma once
// Compact JSON text, written straight into a character sink: no spaces, the
// separators of objects and arrays, and strings escaped as a JSON writer
// escapes them (the quote, the reverse solidus and control characters;
// other bytes pass unchanged). Runs of characters that need no escape are
// copied whole instead of one character at a time.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "plugin/FixedBufferStream.h"

namespace casemix {
namespace jsontext {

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

// Writes text as a quoted JSON string into sink, which takes Put(char) and
// write(const char*, size_t); most texts need no escape and go in one run.
template <typename Sink>
void writeString(Sink& sink, std::string_view text) {
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    if constexpr (requires { sink.writeQuoted(text.data(), text.size()); }) {
        if (unescapedLength(text) == text.size()) {
            sink.writeQuoted(text.data(), text.size());
            return;
        }
    }
    sink.Put('"');
    for (;;) {
        const size_t clean = unescapedLength(text);
        if (clean > 0) sink.write(text.data(), clean);
        if (clean == text.size()) break;
        const auto c = static_cast<unsigned char>(text[clean]);
        const char escape = kEscapes[c];
        sink.Put('\\');
        sink.Put(escape);
        if (escape == 'u') {
            sink.write("00", 2);
            sink.Put(kHexDigits[c >> 4]);
            sink.Put(kHexDigits[c & 0xF]);
        }
        text.remove_prefix(clean + 1);
    }
    sink.Put('"');
}

// name as a JSON key: quoted, escaped and followed by the colon.
inline std::string keyText(std::string_view name) {
    struct TextSink {
        std::string& text;
        void Put(char c) { text.push_back(c); }
        void write(const char* data, size_t length) { text.append(data, length); }
    };
    std::string text;
    TextSink sink{text};
    writeString(sink, name);
    text.push_back(':');
    return text;
}

}  // namespace jsontext

class JsonTextWriter {
public:
    explicit JsonTextWriter(FixedBufferStream& out) : out_(out) {}

    void startObject() { open('{'); }
    void endObject() { close('}'); }
    void startArray() { open('['); }
    void endArray() { close(']'); }

    void key(std::string_view name) {
        separate();
        jsontext::writeString(out_, name);
        out_.Put(':');
        afterValue_ = false;
    }
    // A key made by jsontext::keyText.
    void keyText(std::string_view text) {
        separate();
        out_.write(text.data(), text.size());
        afterValue_ = false;
    }
    void string(std::string_view text) {
        separate();
        jsontext::writeString(out_, text);
        afterValue_ = true;
    }
    void boolean(bool value) {
        separate();
        if (value)
            out_.write("true", 4);
        else
            out_.write("false", 5);
        afterValue_ = true;
    }

private:
    // A value or key that follows a value of the same object or array is
    // separated from it by a comma.
    void separate() {
        if (afterValue_) out_.Put(',');
    }
    void open(char bracket) {
        separate();
        out_.Put(bracket);
        afterValue_ = false;
    }
    void close(char bracket) {
        out_.Put(bracket);
        afterValue_ = true;
    }

    FixedBufferStream& out_;
    bool afterValue_ = false;
};

}  // namespace casemix
