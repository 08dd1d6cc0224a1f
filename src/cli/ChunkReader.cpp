#include "cli/ChunkReader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace casemix::cli {

namespace {

// Bytes read past a range to find the end of its last line: several lines' worth.
constexpr size_t kPastRange = 4 << 10;
// Room kept beyond that for a last line that goes on further, so that such
// a line does not make the chunk's memory grow (and be given back) at once.
constexpr size_t kLongLineRoom = 16 << 10;
// Bytes read at a time while measuring a line over the limit.
constexpr size_t kScanBlock = 64 << 10;

const char* firstFeed(const char* from, size_t length) {
    return length == 0 ? nullptr : static_cast<const char*>(std::memchr(from, '\n', length));
}
const char* lastFeed(const char* from, size_t length) {
    return length == 0 ? nullptr : static_cast<const char*>(memrchr(from, '\n', length));
}

}  // namespace

ChunkReader::ChunkReader(int fd, std::string_view alreadyRead, bool alreadyEnded, Settings settings)
    : fd_(fd), settings_(settings), atEnd_(alreadyEnded) {
    struct stat status {};
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (!settings_.countLines && settings_.chunkBytes > 0 && ::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode) &&
        at >= 0 && static_cast<uint64_t>(at) >= alreadyRead.size()) {
        positional_ = true;
        // The bytes read already are read again from the file.
        base_ = static_cast<uint64_t>(at) - alreadyRead.size();
        size_ = static_cast<uint64_t>(status.st_size) > base_ ? static_cast<uint64_t>(status.st_size) - base_ : 0;
    } else {
        carry_.append(alreadyRead);
    }
}

size_t ChunkReader::usualRoom() const {
    return settings_.chunkBytes + (positional_ ? 1 + kPastRange + kLongLineRoom : 0);
}

void ChunkReader::fail(int error) {
    int none = 0;
    error_.compare_exchange_strong(none, error != 0 ? error : EIO);
}

void ChunkReader::clear(LineChunk& chunk) {
    chunk.bytes.clear();
    chunk.begin = chunk.end = 0;
    chunk.overlong = false;
    chunk.overlongLength = 0;
    chunk.inputEnd = 0;
    chunk.readFailed = false;
}

bool ChunkReader::next(const std::function<LineChunk&(uint64_t sequence)>& chunkFor) {
    if (positional_) {
        if (error_.load() != 0) return false;
        const uint64_t range = nextRange_.fetch_add(1);
        if (range >= (size_ + settings_.chunkBytes - 1) / settings_.chunkBytes) return false;
        LineChunk& chunk = chunkFor(range);
        clear(chunk);
        return readRange(chunk, range);
    }
    std::lock_guard lock(mutex_);
    if (ended_) return false;
    try {
        LineChunk& chunk = chunkFor(sequence_);
        clear(chunk);
        if (!claimInTurn(chunk)) return false;
    } catch (...) {
        ended_ = true;
        throw;
    }
    ++sequence_;
    return true;
}

// Reads up to length bytes at offset (relative to the start); fewer only at
// the end of the file or when reading failed.
size_t ChunkReader::readAt(char* into, size_t length, uint64_t offset, bool& failed) {
    // Nothing beyond the length the file had when it was opened.
    length = static_cast<size_t>(std::min<uint64_t>(length, offset < size_ ? size_ - offset : 0));
    size_t done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd_, into + done, length - done, static_cast<off_t>(base_ + offset + done));
        if (got > 0) {
            done += static_cast<size_t>(got);
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            fail(errno);
            failed = true;
            break;
        }
    }
    return done;
}

// The chunk's last line is over the limit: measured to its end, which is
// read in blocks and dropped. offset is where reading goes on, counted the
// bytes of the line before it.
void ChunkReader::skipToLineEnd(LineChunk& chunk, uint64_t offset, uint64_t counted) {
    std::vector<char> block(kScanBlock);
    for (;;) {
        bool failed = false;
        const size_t got = readAt(block.data(), block.size(), offset, failed);
        if (failed) {
            chunk.readFailed = true;
            return;
        }
        const char* feed = firstFeed(block.data(), got);
        const size_t line = feed != nullptr ? static_cast<size_t>(feed - block.data()) : got;
        counted += line;
        offset += line;
        if (feed != nullptr || got < block.size()) {
            chunk.overlong = true;
            chunk.overlongLength = counted;
            chunk.inputEnd = offset + (feed != nullptr ? 1 : 0);
            return;
        }
    }
}

bool ChunkReader::readRange(LineChunk& chunk, uint64_t range) {
    const uint64_t from = range * settings_.chunkBytes;
    const uint64_t rangeEnd = std::min(from + settings_.chunkBytes, size_);
    // Read from the byte before the range: a line starts at from if it is a line feed.
    const uint64_t readFrom = from == 0 ? 0 : from - 1;
    ByteBuffer& bytes = chunk.bytes;
    size_t wanted = static_cast<size_t>(rangeEnd - readFrom) + kPastRange;
    bytes.reserve(wanted);
    bool failed = false;
    size_t got = readAt(bytes.data(), wanted, readFrom, failed);
    bytes.resize(got);
    const auto cutAtLastLine = [&](size_t limit) {
        const char* feed = lastFeed(bytes.data() + chunk.begin, limit - chunk.begin);
        chunk.end = feed != nullptr ? static_cast<size_t>(feed - bytes.data()) + 1 : chunk.begin;
        chunk.readFailed = true;
        chunk.inputEnd = chunk.end > chunk.begin ? readFrom + chunk.end : 0;
        return true;
    };
    // Positions in bytes: the range's last byte is at lastInRange.
    const size_t lastInRange = static_cast<size_t>(rangeEnd - 1 - readFrom);
    if (from > 0) {
        // The first line feed from the byte before the range on; a line starts after it.
        const char* feed = firstFeed(bytes.data(), std::min(got, lastInRange));
        if (feed == nullptr) {
            if (failed && got < lastInRange) return cutAtLastLine(chunk.begin);
            return true;  // no line starts in the range
        }
        chunk.begin = static_cast<size_t>(feed - bytes.data()) + 1;
    }
    // The chunk's last line is the one holding the range's last byte: it ends at the next line feed.
    size_t searched = std::min(lastInRange, got);
    for (;;) {
        if (const char* feed = firstFeed(bytes.data() + searched, got - searched)) {
            chunk.end = static_cast<size_t>(feed - bytes.data()) + 1;
            break;
        }
        if (failed) return cutAtLastLine(got);
        if (got < wanted) {  // the end of the file: the last line may lack its line feed
            chunk.end = got;
            break;
        }
        const char* before = lastFeed(bytes.data() + chunk.begin, got - chunk.begin);
        const size_t lineStart = before != nullptr ? static_cast<size_t>(before - bytes.data()) + 1 : chunk.begin;
        if (got - lineStart > settings_.maxLine) {
            // Over the limit: the whole lines before it are kept, it is only measured.
            chunk.end = lineStart;
            skipToLineEnd(chunk, readFrom + got, got - lineStart);
            return true;
        }
        // A line longer than the room: the rest of the room, or more room,
        // up to one byte over the limit.
        searched = got;
        const size_t toLimit = settings_.maxLine + 1 - (got - lineStart);
        const size_t more = std::min(toLimit, std::max(kPastRange, got < bytes.capacity() ? bytes.capacity() - got : got));
        wanted = got + more;
        bytes.reserve(wanted);
        got += readAt(bytes.data() + got, more, readFrom + got, failed);
        bytes.resize(got);
    }
    chunk.inputEnd = readFrom + chunk.end;
    return true;
}

// A line over the limit met while reading in turn: read on to its end,
// keeping only what follows it.
void ChunkReader::skipOverlongInTurn(LineChunk& chunk, uint64_t skipped) {
    ByteBuffer& bytes = chunk.bytes;
    for (;;) {
        bytes.clear();
        const ssize_t got = atEnd_ ? 0 : readMore(bytes.data(), bytes.capacity());
        if (got < 0) {
            fail(errno);
            ended_ = true;
            chunk.readFailed = true;
            return;
        }
        if (got == 0) {
            ended_ = atEnd_ = true;
            break;
        }
        bytes.resize(static_cast<size_t>(got));
        if (const char* feed = firstFeed(bytes.data(), bytes.size())) {
            const size_t at = static_cast<size_t>(feed - bytes.data());
            skipped += at;
            carry_.append(std::string_view(feed + 1, bytes.size() - at - 1));
            consumed_ += 1;
            break;
        }
        skipped += bytes.size();
    }
    consumed_ += skipped;
    bytes.clear();
    chunk.overlong = true;
    chunk.overlongLength = skipped;
    chunk.inputEnd = consumed_;
    if (settings_.countLines) chunk.firstLine = ++lines_;
}

ssize_t ChunkReader::readMore(char* into, size_t length) {
    for (;;) {
        const ssize_t got = ::read(fd_, into, length);
        if (got >= 0 || errno != EINTR) return got;
    }
}

bool ChunkReader::claimInTurn(LineChunk& chunk) {
    ByteBuffer& bytes = chunk.bytes;
    bytes.reserve(std::max<size_t>(settings_.chunkBytes, 1));
    bytes.append(carry_.view());
    carry_.clear();
    size_t scanned = 0;  // bytes searched for the last line feed
    size_t whole = 0;    // bytes up to and with the last line feed
    bool atEnd = false;
    // The bytes the chunk takes before it closes at its last whole line;
    // the buffer may have more room than that.
    size_t fill = std::max<size_t>({settings_.chunkBytes, 1, bytes.size()});
    for (;;) {
        if (const char* feed = lastFeed(bytes.data() + scanned, bytes.size() - scanned))
            whole = static_cast<size_t>(feed - bytes.data()) + 1;
        scanned = bytes.size();
        if (whole > 0 && (settings_.answerAsItComes || bytes.size() >= settings_.chunkBytes)) break;
        if (whole == 0 && bytes.size() > settings_.maxLine) {
            skipOverlongInTurn(chunk, bytes.size());
            return true;
        }
        // A line longer than the chunk: room for it, up to one byte over the limit.
        const size_t overLimit = settings_.maxLine < SIZE_MAX ? settings_.maxLine + 1 : SIZE_MAX;
        if (bytes.size() >= fill) {
            fill = std::max(std::min(fill * 2, overLimit), fill + 1);
            bytes.reserve(fill);
        }
        const ssize_t got = atEnd_ ? 0 : readMore(bytes.end(), fill - bytes.size());
        if (got == 0) {
            atEnd = atEnd_ = true;
            break;
        }
        if (got < 0) {
            fail(errno);
            chunk.readFailed = true;
            ended_ = true;
            break;
        }
        bytes.resize(bytes.size() + static_cast<size_t>(got));
    }
    if (atEnd) {
        ended_ = true;
        whole = bytes.size();  // the last line may lack its line feed
    } else {
        carry_.append(std::string_view(bytes.data() + whole, bytes.size() - whole));
    }
    chunk.end = whole;
    if (whole == 0 && !chunk.readFailed) return false;
    consumed_ += whole;
    chunk.inputEnd = whole > 0 ? consumed_ : 0;
    if (settings_.countLines) {
        chunk.firstLine = lines_ + 1;
        lines_ += std::count(bytes.data(), bytes.data() + whole, '\n');
        if (whole > 0 && bytes.data()[whole - 1] != '\n') ++lines_;
    }
    return true;
}

}  // namespace casemix::cli
