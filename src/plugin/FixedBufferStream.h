#pragma once
// The character sink over the host's buffer. Characters that do not fit are
// counted and dropped, so one call with a small buffer tells the host the
// size it needs.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace casemix {

class FixedBufferStream {
public:
    using Ch = char;

    // A null buffer holds nothing: every character is only counted.
    FixedBufferStream(char* buffer, uint32_t capacity) : buffer_(buffer), capacity_(buffer ? capacity : 0) {}

    void Put(char c) {
        if (count_ < capacity_) buffer_[count_] = c;
        ++count_;
    }
    void Flush() {}

    // A run of characters: copied whole when it fits, otherwise as far as
    // the buffer reaches; every character is counted either way.
    void write(const char* text, size_t length) {
        if (length <= room()) {
            copy(buffer_ + count_, text, length);
        } else if (room() > 0) {
            std::memcpy(buffer_ + count_, text, static_cast<size_t>(room()));
        }
        count_ += length;
    }

    // A run of characters between two quotes.
    void writeQuoted(const char* text, size_t length) {
        if (length + 2 <= room()) {
            char* at = buffer_ + count_;
            at[0] = '"';
            copy(at + 1, text, length);
            at[length + 1] = '"';
            count_ += length + 2;
            return;
        }
        Put('"');
        write(text, length);
        Put('"');
    }

    // Terminates the text: after it when there is room, otherwise in the
    // last position, which then drops the last character.
    void finish() {
        if (count_ < capacity_)
            buffer_[count_++] = '\0';
        else if (capacity_ > 0)
            buffer_[capacity_ - 1] = '\0';
    }

    // Counted wide so a huge response cannot wrap round to a small count.
    uint32_t count() const {
        return count_ > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                             : static_cast<uint32_t>(count_);
    }

private:
    uint64_t room() const { return count_ < capacity_ ? capacity_ - count_ : 0; }

    // Most runs are short texts: up to sixteen bytes they are copied in two
    // overlapping moves instead of a call.
    static void copy(char* to, const char* from, size_t length) {
        if (length > 16) {
            std::memcpy(to, from, length);
        } else if (length >= 8) {
            std::memcpy(to, from, 8);
            std::memcpy(to + length - 8, from + length - 8, 8);
        } else if (length >= 4) {
            std::memcpy(to, from, 4);
            std::memcpy(to + length - 4, from + length - 4, 4);
        } else if (length > 0) {
            to[0] = from[0];
            to[length / 2] = from[length / 2];
            to[length - 1] = from[length - 1];
        }
    }

    char* buffer_;
    uint64_t capacity_;
    uint64_t count_ = 0;
};

}  // namespace casemix
