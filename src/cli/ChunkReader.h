#pragma once
// Hands the input of JSON lines out in large chunks of whole lines to
// whichever grouping thread asks next, so that no thread copies lines one
// by one for the others.
//
// A regular file is cut into ranges of a fixed size, claimed with one
// atomic step: a chunk holds the lines that start in its range, read with
// pread by the thread that claimed it, with no lock at all; it reads one
// byte before its range to know whether a line starts there, and on past
// its range to the end of its last line. The file is read to the length it
// had when it was opened.
//
// A pipe or terminal is read in turn, under a lock: a chunk takes what has
// arrived (with answerAsItComes, as soon as one whole line is there), and
// the start of a line that has not fully arrived goes on to the next chunk.
//
// A line longer than a chunk but within the line limit makes its chunk
// longer. A line over the limit that does not fit the chunk's room is read
// to its end without being kept, and the chunk only says how long it was;
// one that fits is handed out whole like any other (the reader of the
// chunk checks every line's length). Every call is safe from many threads.

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>

#include "cli/ByteBuffer.h"

namespace casemix::cli {

struct LineChunk {
    ByteBuffer bytes;
    size_t begin = 0;            // the lines are bytes [begin, end)
    size_t end = 0;              // each with its line feed (the input's last line may lack it)
    bool overlong = false;       // after them, one line over the line limit, not kept
    uint64_t overlongLength = 0; // its length without the line feed
    uint64_t inputEnd = 0;       // bytes of the input up to the end of the chunk's last line (0: no line)
    int64_t firstLine = 0;       // the number of the chunk's first line, with Settings::countLines
    bool readFailed = false;     // reading stopped in this chunk: it holds the lines before the failure

    std::string_view lines() const { return {bytes.data() + begin, end - begin}; }
};

class ChunkReader {
public:
    struct Settings {
        size_t chunkBytes = 32 << 10;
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

    // Claims the next chunk of the input and reads it into the chunk that
    // chunkFor gives for the chunk's sequence, its place in the input (from
    // 0, with no gaps); chunkFor is called once a chunk is claimed, before
    // it is read, and must not wait (a pipe is read under a lock). A chunk
    // may hold no line (a range inside one long line). False when the input
    // is used up or reading failed before this chunk. May throw
    // std::bad_alloc (the input then counts as ended).
    bool next(const std::function<LineChunk&(uint64_t sequence)>& chunkFor);
    // The same into one chunk; sequence receives its place.
    bool next(LineChunk& chunk, uint64_t& sequence) {
        return next([&](uint64_t claimed) -> LineChunk& {
            sequence = claimed;
            return chunk;
        });
    }

    // The room a chunk's bytes take when no line is longer than a chunk:
    // memory beyond it is given back once the chunk is written.
    size_t usualRoom() const;

    // The errno of a read that failed; 0 when none did.
    int error() const { return error_.load(); }
    // Whether a regular file is read by ranges rather than in turn.
    bool positional() const { return positional_; }

private:
    static void clear(LineChunk& chunk);
    bool readRange(LineChunk& chunk, uint64_t range);
    bool claimInTurn(LineChunk& chunk);
    size_t readAt(char* into, size_t length, uint64_t offset, bool& failed);
    ssize_t readMore(char* into, size_t length);
    void skipToLineEnd(LineChunk& chunk, uint64_t offset, uint64_t counted);
    void skipOverlongInTurn(LineChunk& chunk, uint64_t skipped);
    void fail(int error);

    const int fd_;
    const Settings settings_;
    bool positional_ = false;
    std::atomic<int> error_{0};

    // A regular file: ranges claimed so far, the start offset and the length.
    std::atomic<uint64_t> nextRange_{0};
    uint64_t base_ = 0;
    uint64_t size_ = 0;

    // Read in turn.
    std::mutex mutex_;  // guards what follows
    uint64_t sequence_ = 0;
    bool ended_ = false;
    int64_t lines_ = 0;  // counted so far, with countLines
    ByteBuffer carry_;   // bytes read past the last whole line, for the next chunk
    uint64_t consumed_ = 0;
    bool atEnd_ = false;  // read() gave the end of the input
};

}  // namespace casemix::cli
