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
        const uint64_t room = count_ < capacity_ ? capacity_ - count_ : 0;
        const size_t copied = length <= room ? length : static_cast<size_t>(room);
        if (copied > 0) std::memcpy(buffer_ + count_, text, copied);
        count_ += length;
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
    char* buffer_;
    uint64_t capacity_;
    uint64_t count_ = 0;
};

}  // namespace casemix
