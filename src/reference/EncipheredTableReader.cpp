#include "reference/EncipheredTableReader.h"

#include <cstring>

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
    if (file_.is_open()) file_.close();
    cipher_.release();
}

int32_t EncipheredTableReader::fillChunk(char* chunk) {
    if (!file_.is_open() || !file_) return 0;
    file_.read(chunk, kChunkSize);
    const auto count = static_cast<int32_t>(file_.gcount());
    if (count <= 0) return 0;
    // A damaged file may end inside a block: the block is completed with
    // zeros, deciphered, and only count bytes are tokenized.
    const size_t blocks = (size_t(count) + BlowfishCipher::kBlockSize - 1) / BlowfishCipher::kBlockSize;
    std::memset(chunk + count, 0, blocks * BlowfishCipher::kBlockSize - size_t(count));
    cipher_.decipher(reinterpret_cast<uint8_t*>(chunk), blocks);
    return count;
}

}  // namespace casemix
