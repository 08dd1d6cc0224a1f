#pragma once
// SHA-256 of a byte stream fed in pieces, as 64 lower-case hex digits.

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
    // The digest of everything added so far; adding may go on afterwards.
    std::string hex() const;

    static std::string of(std::string_view bytes);

private:
    gcry_md_handle* handle_ = nullptr;
};

// The fingerprint of a table set: the SHA-256 over the seven deciphered
// table texts (every deciphered byte, the padding of the last block
// included) one after the other in the fixed file order. Fed a file at a
// time, or in any pieces, it gives the same digest as the whole texts.
class TableSetFingerprint {
public:
    void add(std::string_view decipheredBytes) { digest_.add(decipheredBytes); }
    std::string hex() const { return digest_.hex(); }

private:
    Sha256 digest_;
};

// The same over whole texts, in the fixed file order.
template <class Texts>
std::string tableSetFingerprint(const Texts& decipheredTexts) {
    TableSetFingerprint fingerprint;
    for (const auto& text : decipheredTexts) fingerprint.add(text);
    return fingerprint.hex();
}

}  // namespace casemix
