#pragma once
// Reads an input a line at a time straight from its file descriptor, with a
// bound on a line's length: a longer line is read to its end but not kept,
// so one runaway line cannot take the memory. A read takes what is there,
// so on a pipe a line is handed over as soon as its line feed arrives.
// Not thread-safe: one reader per input.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace casemix::cli {

class LineReader {
public:
    enum class Outcome {
        line,     // a line, without its line feed
        tooLong,  // a line longer than the limit, skipped; lineLength() says how long
        end,      // the input is used up
        failed,   // reading failed; error() holds the errno
    };

    LineReader(int fd, size_t maxLine);
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line; the view is valid until the next call.
    Outcome next(std::string_view& line);

    // The first bytes of the input (fewer when it is shorter), read without
    // consuming them; for recognising a compressed file.
    std::string_view peek(size_t bytes);

    // The bytes read from the input but not yet handed out as lines, for a
    // reader that takes the input over from here.
    std::string_view unread() const { return {buffer_.data() + begin_, end_ - begin_}; }
    bool atEnd() const { return atEnd_; }

    // True when the next line is already read in whole, so next() will not wait.
    bool lineWaiting() const;

    int64_t lineNumber() const { return lineNumber_; }  // of the line last returned, from 1
    uint64_t lineLength() const { return lineLength_; }  // of the line last returned, without its line feed
    uint64_t offset() const { return consumed_; }        // bytes of the input up to the end of the last line
    size_t maxLine() const { return maxLine_; }
    int error() const { return error_; }

private:
    bool fill();  // reads more after end_; false at the end of the input or on failure

    int fd_;
    size_t maxLine_;
    std::vector<char> buffer_;
    size_t begin_ = 0;  // the unread bytes are [begin_, end_)
    size_t end_ = 0;
    size_t scanned_ = 0;  // [begin_, scanned_) holds no line feed
    bool atEnd_ = false;
    int error_ = 0;
    int64_t lineNumber_ = 0;
    uint64_t lineLength_ = 0;
    uint64_t consumed_ = 0;
};

}  // namespace casemix::cli
