#include "reference/DecipheredTable.h"

#include "tableformat/BlowfishCipher.h"
#include "tableformat/Sha256.h"
#include "tableformat/TableText.h"

namespace casemix {

namespace {

// Where the records of a text end: at the chunk of its first byte that is
// not table text (the padding after the last line feed is never judged).
void findDamage(DecipheredTable& table) {
    const size_t bad = firstNonTextByte(withoutPadding(table.text()));
    if (bad == std::string_view::npos) {
        table.readable = table.size;
        return;
    }
    table.readable = bad - bad % 4096;
    table.damage = notTextReason(table.fileName, bad);
    table.damagedFromStart = bad < kNoiseFromStartBytes;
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
    cipher.decipher(reinterpret_cast<uint8_t*>(table.bytes.get()), table.size / BlowfishCipher::kBlockSize);
    findDamage(table);
    return table;
}

}  // namespace casemix
