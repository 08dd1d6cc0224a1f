#include "tableformat/BlowfishCipher.h"

#include <gcrypt.h>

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

}  // namespace

BlowfishCipher::~BlowfishCipher() { release(); }

void BlowfishCipher::release() {
    if (handle_) gcry_cipher_close(handle_);
    handle_ = nullptr;
}

bool BlowfishCipher::setKey(std::string_view passPhrase) {
    release();
    if (passPhrase.empty() || !gcryptReady()) return false;
    if (gcry_cipher_open(&handle_, GCRY_CIPHER_BLOWFISH, GCRY_CIPHER_MODE_ECB, 0) != 0) {
        handle_ = nullptr;
        return false;
    }
    // The published schedule knows no weak keys: a pass phrase whose S-boxes
    // repeat an entry (about one in fifteen hundred) must key the cipher too,
    // which the library only does when told to accept such keys.
    if (gcry_cipher_ctl(handle_, GCRYCTL_SET_ALLOW_WEAK_KEY, nullptr, 1) != 0) {
        release();
        return false;
    }
    const size_t length = passPhrase.size() < kMaxKeyBytes ? passPhrase.size() : kMaxKeyBytes;
    const gcry_error_t result = gcry_cipher_setkey(handle_, passPhrase.data(), length);
    if (result != 0 && gcry_err_code(result) != GPG_ERR_WEAK_KEY) {
        release();
        return false;
    }
    return true;
}

void BlowfishCipher::decipher(uint8_t* data, size_t blocks) {
    if (!handle_ || blocks == 0) return;
    swapHalves(data, blocks);
    gcry_cipher_decrypt(handle_, data, blocks * kBlockSize, nullptr, 0);
    swapHalves(data, blocks);
}

void BlowfishCipher::encipher(uint8_t* data, size_t blocks) {
    if (!handle_ || blocks == 0) return;
    swapHalves(data, blocks);
    gcry_cipher_encrypt(handle_, data, blocks * kBlockSize, nullptr, 0);
    swapHalves(data, blocks);
}

}  // namespace casemix
