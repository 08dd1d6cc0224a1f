#pragma once
// Hands the input of JSON lines out in large chunks of whole lines to
// whichever grouping thread asks next, so that no thread copies lines one
// by one for the others. A regular file is split at the last line end
// before each chunk's nominal end (found by reading a little there), and
// each thread then reads its own chunk with pread, outside any lock. A pipe
// or terminal is read in turn: a chunk takes what has arrived (with
// answerAsItComes, as soon as one whole line is there), and the start of a
// line that has not fully arrived goes on to the next chunk.
//
// A line longer than a chunk but within the line limit gets a chunk of its
// own size; a line over the limit is read to its end without being kept and
// becomes a chunk that only says how long it was. Every claim is safe from
// many threads at once.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "cli/ByteBuffer.h"

namespace casemix::cli {

struct LineChunk {
    ByteBuffer bytes;            // whole lines, each with its line feed (the input's last line may lack it)
    bool overlong = false;       // instead, one line over the line limit, not kept
    uint64_t overlongLength = 0; // its length without the line feed
    uint64_t inputEnd = 0;       // bytes of the input up to the end of the chunk
    int64_t firstLine = 0;       // the number of the chunk's first line, with Settings::countLines
    bool readFailed = false;     // reading stopped in this chunk: it holds the lines before the failure
};

class ChunkReader {
public:
    struct Settings {
        size_t chunkBytes = 256 << 10;
        size_t maxLine = 16u << 20;
        bool answerAsItComes = false;  // a pipe's chunk ends with the whole lines that have arrived
        bool countLines = false;       // number the lines as chunks are claimed (the file is then read in turn)
    };

    // fd is the input; alreadyRead holds bytes taken from it before (to
    // recognise its kind), which come first; alreadyEnded says the input
    // ended after them.
    ChunkReader(int fd, std::string_view alreadyRead, bool alreadyEnded, Settings settings);
    ChunkReader(const ChunkReader&) = delete;
    ChunkReader& operator=(const ChunkReader&) = delete;

    // Claims the next chunk of the input into chunk and reads it; sequence
    // receives the chunk's place in the input, from 0. False when the input
    // is used up, or reading failed before this chunk. May throw
    // std::bad_alloc (the claim is then given up and the input ended).
    bool next(LineChunk& chunk, uint64_t& sequence);

    // The errno of a read that failed; 0 when none did.
    int error() const;
    // Whether chunks are split by reading at their ends (a regular file) rather than read in turn.
    bool positional() const { return positional_; }

private:
    struct Claim {
        uint64_t from = 0;     // a regular file: the chunk's bytes, read outside the lock
        size_t length = 0;
    };
    bool claimPositional(LineChunk& chunk, Claim& claim);
    bool claimInTurn(LineChunk& chunk);
    ssize_t readAt(char* into, size_t length, uint64_t offset);
    ssize_t readMore(char* into, size_t length);
    bool findLineEnd(uint64_t from, uint64_t& lineEnd, bool& found);
    bool skipOverlong(LineChunk& chunk, uint64_t skipped);
    void fail(int error);

    const int fd_;
    const Settings settings_;
    bool positional_ = false;

    mutable std::mutex mutex_;  // guards everything below
    uint64_t sequence_ = 0;
    bool ended_ = false;
    int error_ = 0;
    int64_t lines_ = 0;  // counted so far, with countLines
    // A regular file: where the next chunk starts, relative to the start
    // offset, and the size known so far.
    uint64_t base_ = 0;
    uint64_t next_ = 0;
    uint64_t size_ = 0;
    ByteBuffer window_;  // the bytes read near a chunk's end to find a line end
    // Read in turn: bytes read past the last whole line, for the next chunk.
    ByteBuffer carry_;
    uint64_t consumed_ = 0;
    bool atEnd_ = false;  // read() gave the end of the input
};

}  // namespace casemix::cli
