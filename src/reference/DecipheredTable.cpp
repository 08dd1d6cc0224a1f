#include "reference/DecipheredTable.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "tableformat/BlowfishCipher.h"
#include "tableformat/Sha256.h"
#include "tableformat/TableText.h"

namespace casemix {

namespace {

// Where the records of a text end: at the chunk of its first byte that is
// not table text, bad (npos for none); the padding after the last line feed
// is never judged.
void findDamage(DecipheredTable& table, size_t bad) {
    if (bad >= withoutPadding(table.text()).size()) {
        table.readable = table.size;
        return;
    }
    table.readable = bad - bad % 4096;
    table.damage = notTextReason(table.fileName, bad);
    table.damagedFromStart = bad < kNoiseFromStartBytes;
}

// A run of whole blocks of the table, deciphered and judged on one thread.
struct Piece {
    char* data = nullptr;
    size_t blocks = 0;
    size_t firstBad = std::string_view::npos;  // into the piece
    bool done = false;

    void decipherWith(BlowfishCipher& cipher) {
        cipher.decipher(reinterpret_cast<uint8_t*>(data), blocks);
        firstBad = firstNonTextByte(std::string_view(data, blocks * BlowfishCipher::kBlockSize));
        done = true;
    }
};

// Deciphers every block of the table in place, in pieces on threads at
// once where the table is large, and gives its first byte that is not text
// (npos for none). A piece whose thread cannot be had, or whose cipher
// cannot be keyed there, is deciphered on the caller's thread.
size_t decipherInPieces(BlowfishCipher& cipher, std::string_view passPhrase, DecipheredTable& table,
                        const DecipherOptions& options) {
    const size_t blocks = table.size / BlowfishCipher::kBlockSize;
    const size_t blocksPerPiece = std::max<size_t>(1, options.bytesPerPiece / BlowfishCipher::kBlockSize);
    const size_t count = std::max<size_t>(
        1, std::min<size_t>({blocks / blocksPerPiece, options.pieces, std::thread::hardware_concurrency()}));
    std::vector<Piece> pieces(count);
    for (size_t i = 0, first = 0; i < count; ++i) {
        const size_t end = blocks * (i + 1) / count;
        pieces[i] = Piece{table.bytes.get() + first * BlowfishCipher::kBlockSize, end - first};
        first = end;
    }
    std::vector<std::thread> helpers;
    helpers.reserve(count);
    for (size_t i = 1; i < count; ++i) {
        try {
            helpers.emplace_back([&passPhrase, piece = &pieces[i]] {
                try {
                    BlowfishCipher own;
                    if (own.setKey(passPhrase)) piece->decipherWith(own);
                } catch (...) {
                    // Left undone, for the caller's thread: an exception must not leave a thread.
                }
            });
        } catch (...) {
            break;  // the pieces no thread was started for are deciphered here
        }
    }
    pieces[0].decipherWith(cipher);
    for (std::thread& helper : helpers) helper.join();
    size_t bad = std::string_view::npos;
    for (Piece& piece : pieces) {
        if (!piece.done) piece.decipherWith(cipher);
        if (bad == std::string_view::npos && piece.firstBad != std::string_view::npos)
            bad = static_cast<size_t>(piece.data - table.bytes.get()) + piece.firstBad;
    }
    return bad;
}

}  // namespace

DecipheredTable decipherTable(const std::string& fileName, std::string_view passPhrase, const DecipherOptions& options) {
    DecipheredTable table;
    table.fileName = fileName;
    BlowfishCipher cipher;
    if (!cipher.setKey(passPhrase)) {
        table.failure = "no pass phrase to decipher " + fileName + " with";
        return table;
    }
    TableFile file;
    if (std::string failure = file.open(fileName, options.maxBytes); !failure.empty()) {
        table.failure = failure;
        return table;
    }
    if (file.size() % BlowfishCipher::kBlockSize != 0) {
        table.failure = notWholeCipherBlocks(fileName, file.size());
        return table;
    }
    const FileSeal* seal = options.seal;
    const std::string mismatch = fileName + ": does not match manifest.json, ";
    if (seal != nullptr && file.size() != seal->bytes) {
        table.failure = mismatch + "which seals it at " + describeBytes(seal->bytes) + ", not " + describeBytes(file.size());
        return table;
    }
    table.size = size_t(file.size());
    table.bytes = std::make_unique_for_overwrite<char[]>(table.size == 0 ? 1 : table.size);
    if (std::string failure = file.readAll(table.bytes.get()); !failure.empty()) {
        if (seal != nullptr) {
            table.failure = fileName + ": cannot be read";
        } else {
            // Opened, but nothing of it can be read as a table.
            table.damage = fileName + (failure == "changed while it was read" ? ": " + failure : ": a read failed");
            table.size = 0;
        }
        return table;
    }
    if (seal != nullptr && Sha256::of(table.text()) != seal->sha256) {
        table.failure = mismatch + "its SHA-256 differs from the sealed one";
        return table;
    }
    findDamage(table, decipherInPieces(cipher, passPhrase, table, options));
    return table;
}

}  // namespace casemix
