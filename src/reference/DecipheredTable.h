#pragma once
// One enciphered table file read whole and deciphered in memory, with what
// stops it being read as a table: a failure that refuses the file before any
// record (not a regular file, over the size limit, not whole cipher blocks,
// not matching its seal), or the first deciphered bytes that are not text.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tableformat/TableFile.h"
#include "tableformat/TableManifest.h"

namespace casemix {

struct DecipherOptions {
    uint64_t maxBytes = kDefaultMaxTableBytes;
    const FileSeal* seal = nullptr;  // checked before anything is deciphered, when given
    // A file of more than bytesPerPiece bytes is deciphered in pieces of
    // about that size on up to pieces threads at once (the caller's own
    // among them); 1: on the caller's thread alone.
    size_t bytesPerPiece = size_t(512) << 10;
    unsigned pieces = 4;
};

struct DecipheredTable {
    std::string fileName;  // as reasons name it: the full path
    // Why the file cannot be opened as a table, naming it; nothing else is
    // set then.
    std::string failure;
    // Every deciphered byte, the padding of the last block included.
    std::unique_ptr<char[]> bytes;
    size_t size = 0;
    // The leading bytes that may be read as records: all of them, or those
    // before the 4096-byte chunk that holds the first byte that is not text
    // (records have always been judged a chunk at a time).
    size_t readable = 0;
    // Why the bytes after the readable ones are no table, naming the file.
    std::string damage;
    bool damagedFromStart = false;  // noise from the first bytes, as a wrong pass phrase gives

    std::string_view text() const { return {bytes.get(), size}; }
};

// Reads, checks and deciphers the file; never throws but for memory. The
// cipher's blocks are independent, so a large file's pieces are deciphered
// on threads at once, each with a cipher of its own.
DecipheredTable decipherTable(const std::string& fileName, std::string_view passPhrase, const DecipherOptions& options);

}  // namespace casemix
