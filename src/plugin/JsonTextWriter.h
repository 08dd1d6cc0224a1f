#pragma once
// Compact JSON text, written straight into a character sink: no spaces, the
// separators of objects and arrays, and strings escaped as a JSON writer
// escapes them (the quote, the reverse solidus and control characters;
// other bytes pass unchanged). Runs of characters that need no escape are
// copied whole instead of one character at a time.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "plugin/FixedBufferStream.h"
#include "plugin/JsonStringScan.h"

namespace casemix {
namespace jsontext {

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
