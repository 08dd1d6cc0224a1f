#include "cli/LineReader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace casemix::cli {

namespace {
constexpr size_t kReadSize = 64 << 10;
}

LineReader::LineReader(int fd, size_t maxLine) : fd_(fd), maxLine_(maxLine), buffer_(kReadSize) {}

bool LineReader::fill() {
    if (atEnd_ || error_ != 0) return false;
    if (begin_ > 0) {
        // Keep the unread bytes at the front so the buffer grows only for long lines.
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        scanned_ -= begin_;
        begin_ = 0;
    }
    if (buffer_.size() - end_ < kReadSize / 2) buffer_.resize(std::max(buffer_.size() * 2, end_ + kReadSize));
    for (;;) {
        const ssize_t got = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        if (got > 0) {
            end_ += static_cast<size_t>(got);
            return true;
        }
        if (got == 0) {
            atEnd_ = true;
            return false;
        }
        if (errno == EINTR) continue;
        error_ = errno;
        return false;
    }
}

std::string_view LineReader::peek(size_t bytes) {
    while (end_ - begin_ < bytes && fill()) {
    }
    return {buffer_.data() + begin_, std::min(bytes, end_ - begin_)};
}

bool LineReader::lineWaiting() const {
    return std::memchr(buffer_.data() + scanned_, '\n', end_ - scanned_) != nullptr || (atEnd_ && end_ > begin_);
}

LineReader::Outcome LineReader::next(std::string_view& line) {
    uint64_t skipped = 0;  // bytes of an over-long line dropped so far
    for (;;) {
        const auto* feed = static_cast<const char*>(std::memchr(buffer_.data() + scanned_, '\n', end_ - scanned_));
        if (feed != nullptr || (atEnd_ && end_ > begin_)) {
            const size_t stop = feed != nullptr ? static_cast<size_t>(feed - buffer_.data()) : end_;
            const size_t length = stop - begin_;
            line = std::string_view(buffer_.data() + begin_, length);
            begin_ = scanned_ = feed != nullptr ? stop + 1 : stop;
            consumed_ += length + (feed != nullptr ? 1 : 0);
            ++lineNumber_;
            lineLength_ = skipped + length;
            if (skipped > 0 || length > maxLine_) {
                line = {};
                return Outcome::tooLong;
            }
            return Outcome::line;
        }
        scanned_ = end_;
        if (end_ - begin_ > maxLine_) {
            // Beyond the limit: the line is only counted from here to its end.
            skipped += end_ - begin_;
            consumed_ += end_ - begin_;
            begin_ = end_ = scanned_ = 0;
        }
        if (!fill()) {
            if (error_ != 0) return Outcome::failed;
            if (skipped > 0) {  // an over-long last line without a line feed
                ++lineNumber_;
                lineLength_ = skipped;
                line = {};
                return Outcome::tooLong;
            }
            if (end_ == begin_) return Outcome::end;
        }
    }
}

}  // namespace casemix::cli
