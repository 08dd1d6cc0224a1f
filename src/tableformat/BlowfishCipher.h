#pragma once
// Blowfish in electronic code book mode over blocks whose two 32-bit halves
// are little-endian words (byte 0 is the low byte of the left half), the
// order the table files are written in.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

struct gcry_cipher_handle;

namespace casemix {

class BlowfishCipher {
public:
    static constexpr size_t kBlockSize = 8;
    // Key bytes after the first 72 never enter the key schedule.
    static constexpr size_t kMaxKeyBytes = 72;

    BlowfishCipher() = default;
    ~BlowfishCipher();
    BlowfishCipher(const BlowfishCipher&) = delete;
    BlowfishCipher& operator=(const BlowfishCipher&) = delete;

    // Runs the key schedule on the bytes of the pass phrase. False for an
    // empty pass phrase, which cannot key the cipher.
    bool setKey(std::string_view passPhrase);
    // Deciphers or enciphers whole blocks in place. One cipher serves one
    // thread at a time; give each thread its own.
    void decipher(uint8_t* data, size_t blocks);
    void encipher(uint8_t* data, size_t blocks);
    void release();

private:
    gcry_cipher_handle* handle_ = nullptr;  // ECB
    gcry_cipher_handle* bulk_ = nullptr;    // CBC with the same key, for deciphering many blocks
    std::vector<uint8_t> scratch_;           // the cipher text of the blocks being deciphered
};

}  // namespace casemix
