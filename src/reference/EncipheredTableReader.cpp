#include "reference/EncipheredTableReader.h"

#include <cstring>
#include <memory>

namespace casemix {

bool EncipheredTableReader::openTable(const std::string& fileName, const std::string& passPhrase,
                                      CsvDialect dialect) {
    if (!cipher_.setKey(passPhrase)) return false;
    file_.open(fileName, std::ios::in | std::ios::binary);
    if (!file_.is_open() || !file_) return false;
    begin(dialect);
    return true;
}

void EncipheredTableReader::closeTable() {
    end();
    if (digest_ != nullptr) {
        // The rest of the file belongs to the fingerprint as much as the rows read.
        auto rest = std::make_unique_for_overwrite<char[]>(kChunkSize + BlowfishCipher::kBlockSize);
        while (decipherChunk(rest.get()) > 0) {
        }
        digest_ = nullptr;
    }
    if (file_.is_open()) file_.close();
    cipher_.release();
}

int32_t EncipheredTableReader::fillChunk(char* chunk) { return decipherChunk(chunk); }

int32_t EncipheredTableReader::decipherChunk(char* chunk) {
    if (!file_.is_open() || !file_) return 0;
    file_.read(chunk, kChunkSize);
    const auto count = static_cast<int32_t>(file_.gcount());
    if (count <= 0) return 0;
    // A damaged file may end inside a block: the block is completed with
    // zeros, deciphered, and only count bytes are tokenized.
    const size_t blocks = (size_t(count) + BlowfishCipher::kBlockSize - 1) / BlowfishCipher::kBlockSize;
    std::memset(chunk + count, 0, blocks * BlowfishCipher::kBlockSize - size_t(count));
    cipher_.decipher(reinterpret_cast<uint8_t*>(chunk), blocks);
    if (digest_ != nullptr) digest_->add({chunk, size_t(count)});
    return count;
}

}  // namespace casemix
