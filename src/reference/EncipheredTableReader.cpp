#include "reference/EncipheredTableReader.h"

#include <memory>
#include <string_view>
#include <vector>

#include "tableformat/Sha256.h"
#include "tableformat/TableText.h"

namespace casemix {

TableOpenStatus EncipheredTableReader::openTable(const std::string& fileName, const std::string& passPhrase,
                                                 CsvDialect dialect, const Options& options) {
    // Not closeTable, which would forget the digest.
    end();
    file_.close();
    fileName_ = fileName;
    damage_.clear();
    damagedFromStart_ = false;
    offset_ = 0;
    if (!cipher_.setKey(passPhrase)) return {"no pass phrase to decipher " + fileName + " with"};
    if (std::string failure = file_.open(fileName, options.maxBytes); !failure.empty()) return {failure};
    if (file_.size() % BlowfishCipher::kBlockSize != 0)
        return {notWholeCipherBlocks(fileName, file_.size())};
    if (options.seal != nullptr) {
        if (std::string failure = checkSeal(*options.seal); !failure.empty()) return {failure};
    }
    begin(dialect);
    return {};
}

std::string EncipheredTableReader::checkSeal(const FileSeal& seal) {
    const std::string mismatch = fileName_ + ": does not match manifest.json, ";
    if (file_.size() != seal.bytes)
        return mismatch + "which seals it at " + describeBytes(seal.bytes) + ", not " + describeBytes(file_.size());
    Sha256 digest;
    std::vector<char> buffer(1 << 16);
    uint64_t total = 0;
    while (size_t count = file_.read(buffer.data(), buffer.size())) {
        digest.add(std::string_view(buffer.data(), count));
        total += count;
    }
    if (file_.error() || total != seal.bytes || !file_.rewind()) return fileName_ + ": cannot be read";
    if (digest.hex() != seal.sha256) return mismatch + "its SHA-256 differs from the sealed one";
    return {};
}

void EncipheredTableReader::closeTable() {
    end();
    if (digest_ != nullptr && damage_.empty() && file_.size() > 0) {
        // The rest of the file belongs to the fingerprint as much as the rows read.
        auto rest = std::make_unique_for_overwrite<char[]>(kChunkSize);
        while (decipherChunk(rest.get()) > 0) {
        }
    }
    digest_ = nullptr;
    file_.close();
    cipher_.release();
}

int32_t EncipheredTableReader::fillChunk(char* chunk) {
    if (!damage_.empty()) return 0;
    const size_t count = size_t(decipherChunk(chunk));
    if (count == 0) return 0;
    std::string_view text(chunk, count);
    if (offset_ + count >= file_.size()) text = withoutPadding(text);
    if (const size_t bad = firstNonTextByte(text); bad != std::string_view::npos) {
        const uint64_t at = offset_ + bad;
        damagedFromStart_ = at < kNoiseFromStartBytes;
        damage_ = notTextReason(fileName_, at);
        return 0;
    }
    offset_ += count;
    return static_cast<int32_t>(count);
}

// Whole blocks only: the length was checked at open, so a chunk that is not
// whole blocks means the file changed.
int32_t EncipheredTableReader::decipherChunk(char* chunk) {
    if (!damage_.empty()) return 0;
    const size_t count = file_.read(chunk, size_t(kChunkSize));
    if (file_.error()) {
        damage_ = fileName_ + ": a read failed";
        return 0;
    }
    if (count % BlowfishCipher::kBlockSize != 0) {
        damage_ = fileName_ + ": changed while it was read";
        return 0;
    }
    if (count == 0) return 0;
    cipher_.decipher(reinterpret_cast<uint8_t*>(chunk), count / BlowfishCipher::kBlockSize);
    if (digest_ != nullptr) digest_->add({chunk, count});
    return static_cast<int32_t>(count);
}

}  // namespace casemix
