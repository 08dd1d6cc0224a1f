#pragma once
// A running SHA-256 digest, with libgcrypt. Used for the fingerprint of a
// table set: the digest of its deciphered texts in their fixed order.

#include <string>
#include <string_view>

struct gcry_md_handle;

namespace casemix {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(std::string_view bytes);
    // Forgets everything added.
    void reset();
    // The digest of everything added, as 64 lower-case hex digits; "" when
    // the library could not make a digest.
    std::string hex() const;

    // The digest of bytes, as hex.
    static std::string of(std::string_view bytes);

private:
    gcry_md_handle* handle_ = nullptr;
};

// The fingerprint of a table set over whole texts: the SHA-256 of the seven
// deciphered texts (every deciphered byte, the padding of the last block
// included) one after the other in the fixed file order, as the database
// computes it while loading the enciphered files.
template <class Texts>
std::string tableSetFingerprint(const Texts& decipheredTexts) {
    Sha256 digest;
    for (const auto& text : decipheredTexts) digest.add(text);
    return digest.hex();
}

}  // namespace casemix
