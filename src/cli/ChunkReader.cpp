#include "cli/ChunkReader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace casemix::cli {

namespace {

// Bytes read at a chunk's nominal end to find the last line end before it:
// a few lines' worth, so that the part of a chunk read in the lock is small.
constexpr size_t kWindow = 16 << 10;
// Bytes read at a time while looking for the end of a line longer than a chunk.
constexpr size_t kScanBlock = 64 << 10;

const char* lastFeed(const char* from, size_t length) {
    return length == 0 ? nullptr : static_cast<const char*>(memrchr(from, '\n', length));
}

}  // namespace

ChunkReader::ChunkReader(int fd, std::string_view alreadyRead, bool alreadyEnded, Settings settings)
    : fd_(fd), settings_(settings), atEnd_(alreadyEnded) {
    struct stat status {};
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (!settings_.countLines && ::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode) && at >= 0 &&
        static_cast<uint64_t>(at) >= alreadyRead.size()) {
        positional_ = true;
        // The bytes read already are read again from the file.
        base_ = static_cast<uint64_t>(at) - alreadyRead.size();
        size_ = static_cast<uint64_t>(status.st_size) > base_ ? static_cast<uint64_t>(status.st_size) - base_ : 0;
    } else {
        carry_.append(alreadyRead);
    }
}

int ChunkReader::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

void ChunkReader::fail(int error) {
    error_ = error;
    ended_ = true;
}

ssize_t ChunkReader::readAt(char* into, size_t length, uint64_t offset) {
    for (;;) {
        const ssize_t got = ::pread(fd_, into, length, static_cast<off_t>(base_ + offset));
        if (got >= 0 || errno != EINTR) return got;
    }
}

ssize_t ChunkReader::readMore(char* into, size_t length) {
    for (;;) {
        const ssize_t got = ::read(fd_, into, length);
        if (got >= 0 || errno != EINTR) return got;
    }
}

bool ChunkReader::next(LineChunk& chunk, uint64_t& sequence) {
    chunk.bytes.clear();
    chunk.overlong = false;
    chunk.overlongLength = 0;
    chunk.readFailed = false;
    Claim claim;
    {
        std::lock_guard lock(mutex_);
        if (ended_) return false;
        try {
            if (!(positional_ ? claimPositional(chunk, claim) : claimInTurn(chunk))) return false;
        } catch (...) {
            ended_ = true;
            throw;
        }
        sequence = sequence_++;
    }
    if (claim.length == 0) return true;
    // The chunk's own bytes, read beside the other threads' reads.
    chunk.bytes.reserve(claim.length);
    size_t done = 0;
    while (done < claim.length) {
        const ssize_t got = readAt(chunk.bytes.data() + done, claim.length - done, claim.from + done);
        if (got > 0) {
            done += static_cast<size_t>(got);
            continue;
        }
        if (got < 0) {
            // The chunk keeps the whole lines read before the failure.
            const int error = errno;
            const char* feed = lastFeed(chunk.bytes.data(), done);
            done = feed != nullptr ? static_cast<size_t>(feed - chunk.bytes.data()) + 1 : 0;
            chunk.readFailed = true;
            std::lock_guard lock(mutex_);
            fail(error);
        }
        // Otherwise the file was cut short while it was read: the chunk ends with what was there.
        break;
    }
    chunk.bytes.resize(done);
    return true;
}

// Where the line that goes on at from ends: lineEnd is the offset of its
// line feed (found) or the end of the file.
bool ChunkReader::findLineEnd(uint64_t from, uint64_t& lineEnd, bool& found) {
    window_.reserve(kScanBlock);
    for (uint64_t at = from;;) {
        const ssize_t got = readAt(window_.data(), kScanBlock, at);
        if (got < 0) {
            fail(errno);
            return false;
        }
        if (got == 0) {
            lineEnd = at;
            found = false;
            return true;
        }
        if (const auto* feed = static_cast<const char*>(std::memchr(window_.data(), '\n', static_cast<size_t>(got)))) {
            lineEnd = at + static_cast<uint64_t>(feed - window_.data());
            found = true;
            return true;
        }
        at += static_cast<uint64_t>(got);
    }
}

bool ChunkReader::claimPositional(LineChunk& chunk, Claim& claim) {
    const uint64_t start = next_;
    if (start + settings_.chunkBytes >= size_) {
        // Near the end: the file may have grown since it was opened.
        struct stat status {};
        if (::fstat(fd_, &status) == 0 && static_cast<uint64_t>(status.st_size) > base_ + size_)
            size_ = static_cast<uint64_t>(status.st_size) - base_;
    }
    if (start >= size_) {
        ended_ = true;
        return false;
    }
    uint64_t end = std::min<uint64_t>(start + settings_.chunkBytes, size_);
    if (end < size_) {
        // The last line end before the nominal end, read backwards in windows.
        window_.reserve(kWindow);
        uint64_t searchEnd = end;
        bool found = false;
        while (searchEnd > start && !found) {
            const uint64_t searchFrom = searchEnd - std::min<uint64_t>(kWindow, searchEnd - start);
            const size_t length = static_cast<size_t>(searchEnd - searchFrom);
            const ssize_t got = readAt(window_.data(), length, searchFrom);
            if (got < 0) {
                fail(errno);
                return false;
            }
            if (const char* feed = lastFeed(window_.data(), std::min(length, static_cast<size_t>(got)))) {
                end = searchFrom + static_cast<uint64_t>(feed - window_.data()) + 1;
                found = true;
            }
            searchEnd = searchFrom;
        }
        if (!found) {
            // One line longer than a chunk: read on to its end.
            uint64_t lineEnd = 0;
            bool feed = false;
            if (!findLineEnd(end, lineEnd, feed)) return false;
            end = lineEnd + (feed ? 1 : 0);
            if (lineEnd - start > settings_.maxLine) {
                chunk.overlong = true;
                chunk.overlongLength = lineEnd - start;
                next_ = chunk.inputEnd = end;
                return true;
            }
        }
    }
    next_ = chunk.inputEnd = end;
    claim.from = start;
    claim.length = static_cast<size_t>(end - start);
    return true;
}

// A line over the limit: read on to its end, keeping only what follows it.
bool ChunkReader::skipOverlong(LineChunk& chunk, uint64_t skipped) {
    ByteBuffer& bytes = chunk.bytes;
    for (;;) {
        bytes.clear();
        const ssize_t got = atEnd_ ? 0 : readMore(bytes.data(), bytes.capacity());
        if (got < 0) {
            fail(errno);
            chunk.readFailed = true;
            return true;
        }
        if (got == 0) {
            ended_ = true;
            break;
        }
        bytes.resize(static_cast<size_t>(got));
        if (const auto* feed = static_cast<const char*>(std::memchr(bytes.data(), '\n', bytes.size()))) {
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
    return true;
}

bool ChunkReader::claimInTurn(LineChunk& chunk) {
    ByteBuffer& bytes = chunk.bytes;
    bytes.reserve(settings_.chunkBytes);
    bytes.append(carry_.view());
    carry_.clear();
    size_t scanned = 0;                   // bytes searched for the last line feed
    size_t whole = 0;                     // bytes up to and with the last line feed
    bool atEnd = false;
    for (;;) {
        if (const char* feed = lastFeed(bytes.data() + scanned, bytes.size() - scanned))
            whole = static_cast<size_t>(feed - bytes.data()) + 1;
        scanned = bytes.size();
        if (whole > 0 && (settings_.answerAsItComes || bytes.size() >= settings_.chunkBytes)) break;
        if (whole == 0 && bytes.size() > settings_.maxLine) {
            const uint64_t skipped = bytes.size();
            skipOverlong(chunk, skipped);
            chunk.inputEnd = consumed_;
            if (settings_.countLines) chunk.firstLine = ++lines_;
            return true;
        }
        // A line longer than the chunk: room for it, up to one byte over the limit.
        const size_t overLimit = settings_.maxLine < SIZE_MAX ? settings_.maxLine + 1 : SIZE_MAX;
        if (bytes.room() == 0) bytes.reserve(std::max(std::min(bytes.capacity() * 2, overLimit), bytes.capacity() + 1));
        const ssize_t got = atEnd_ ? 0 : readMore(bytes.end(), bytes.room());
        if (got == 0) {
            atEnd = atEnd_ = true;
            break;
        }
        if (got < 0) {
            fail(errno);
            chunk.readFailed = true;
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
    bytes.resize(whole);
    if (whole == 0 && !chunk.readFailed) return false;
    consumed_ += whole;
    chunk.inputEnd = consumed_;
    if (settings_.countLines) {
        chunk.firstLine = lines_ + 1;
        lines_ += std::count(bytes.data(), bytes.data() + whole, '\n');
        if (whole > 0 && bytes.data()[whole - 1] != '\n') ++lines_;
    }
    return true;
}

}  // namespace casemix::cli
