#include "tableformat/BlowfishCipher.h"

#include <gcrypt.h>

#include <algorithm>
#include <cstring>

#include "tableformat/GcryptLibrary.h"

namespace casemix {

namespace {

// The library works on big-endian halves; the files hold little-endian ones.
void swapHalves(uint8_t* data, size_t blocks) {
    for (size_t i = 0; i < blocks * 2; ++i, data += 4) {
        uint32_t word;
        std::memcpy(&word, data, 4);
        word = __builtin_bswap32(word);
        std::memcpy(data, &word, 4);
    }
}

// Blocks deciphered through the library's bulk path at a time.
constexpr size_t kBulkBlocks = 8192;

}  // namespace

BlowfishCipher::~BlowfishCipher() { release(); }

void BlowfishCipher::release() {
    if (handle_) gcry_cipher_close(handle_);
    if (bulk_) gcry_cipher_close(bulk_);
    handle_ = bulk_ = nullptr;
}

namespace {

gcry_cipher_hd_t keyedCipher(int mode, std::string_view passPhrase) {
    gcry_cipher_hd_t handle = nullptr;
    if (gcry_cipher_open(&handle, GCRY_CIPHER_BLOWFISH, mode, 0) != 0) return nullptr;
    // The published schedule knows no weak keys: a pass phrase whose S-boxes
    // repeat an entry (about one in fifteen hundred) must key the cipher too,
    // which the library only does when told to accept such keys.
    const size_t length = passPhrase.size() < BlowfishCipher::kMaxKeyBytes ? passPhrase.size()
                                                                           : BlowfishCipher::kMaxKeyBytes;
    gcry_error_t result = gcry_cipher_ctl(handle, GCRYCTL_SET_ALLOW_WEAK_KEY, nullptr, 1);
    if (result == 0) result = gcry_cipher_setkey(handle, passPhrase.data(), length);
    if (result != 0 && gcry_err_code(result) != GPG_ERR_WEAK_KEY) {
        gcry_cipher_close(handle);
        return nullptr;
    }
    return handle;
}

}  // namespace

bool BlowfishCipher::setKey(std::string_view passPhrase) {
    release();
    if (passPhrase.empty() || !gcryptReady()) return false;
    handle_ = keyedCipher(GCRY_CIPHER_MODE_ECB, passPhrase);
    bulk_ = handle_ ? keyedCipher(GCRY_CIPHER_MODE_CBC, passPhrase) : nullptr;
    if (!bulk_) release();
    return handle_ != nullptr;
}

// The library deciphers ECB a block at a time but CBC several blocks at
// once, about three times as fast. With a zero IV, CBC gives each block's
// ECB plain text XOR the cipher block before it, which a second pass undoes
// from a copy of the cipher text.
void BlowfishCipher::decipher(uint8_t* data, size_t blocks) {
    if (!handle_ || blocks == 0) return;
    swapHalves(data, blocks);
    if (scratch_.size() < std::min(blocks, kBulkBlocks) * kBlockSize) scratch_.resize(std::min(blocks, kBulkBlocks) * kBlockSize);
    static constexpr uint8_t kZeroIv[kBlockSize] = {};
    for (size_t done = 0; done < blocks;) {
        const size_t count = std::min(blocks - done, kBulkBlocks);
        uint8_t* piece = data + done * kBlockSize;
        const size_t bytes = count * kBlockSize;
        std::memcpy(scratch_.data(), piece, bytes);
        gcry_cipher_setiv(bulk_, kZeroIv, kBlockSize);
        gcry_cipher_decrypt(bulk_, piece, bytes, scratch_.data(), bytes);
        for (size_t i = kBlockSize; i < bytes; i += kBlockSize) {
            uint64_t plain, before;
            std::memcpy(&plain, piece + i, kBlockSize);
            std::memcpy(&before, scratch_.data() + i - kBlockSize, kBlockSize);
            plain ^= before;
            std::memcpy(piece + i, &plain, kBlockSize);
        }
        done += count;
    }
    swapHalves(data, blocks);
}

void BlowfishCipher::encipher(uint8_t* data, size_t blocks) {
    if (!handle_ || blocks == 0) return;
    swapHalves(data, blocks);
    gcry_cipher_encrypt(handle_, data, blocks * kBlockSize, nullptr, 0);
    swapHalves(data, blocks);
}

}  // namespace casemix
