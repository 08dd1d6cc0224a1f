#include "tableformat/Sha256.h"

#include <gcrypt.h>

#include "tableformat/GcryptLibrary.h"

namespace casemix {

Sha256::Sha256() {
    if (gcryptReady() && gcry_md_open(&handle_, GCRY_MD_SHA256, 0) != 0) handle_ = nullptr;
}

Sha256::~Sha256() {
    if (handle_ != nullptr) gcry_md_close(handle_);
}

void Sha256::add(std::string_view bytes) {
    if (handle_ != nullptr && !bytes.empty()) gcry_md_write(handle_, bytes.data(), bytes.size());
}

void Sha256::reset() {
    if (handle_ != nullptr) gcry_md_reset(handle_);
}

std::string Sha256::hex() const {
    if (handle_ == nullptr) return "";
    gcry_md_hd_t copy = nullptr;
    // The digest is read from a copy, so more may still be added.
    if (gcry_md_copy(&copy, handle_) != 0) return "";
    const unsigned char* digest = gcry_md_read(copy, GCRY_MD_SHA256);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    if (digest != nullptr) {
        text.reserve(64);
        for (int i = 0; i < 32; ++i) {
            text.push_back(kHex[digest[i] >> 4]);
            text.push_back(kHex[digest[i] & 15]);
        }
    }
    gcry_md_close(copy);
    return text;
}

std::string Sha256::of(std::string_view bytes) {
    Sha256 digest;
    digest.add(bytes);
    return digest.hex();
}

}  // namespace casemix
