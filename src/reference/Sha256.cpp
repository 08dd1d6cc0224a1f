#include "reference/Sha256.h"

#include <gcrypt.h>

#include <new>

namespace casemix {

namespace {

void libraryReady() {
    // The library must be told its version once before use; a host that
    // already initialised it is left as it is.
    static const bool ready = [] {
        if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) gcry_check_version(nullptr);
        return true;
    }();
    (void)ready;
}

}  // namespace

Sha256::Sha256() {
    libraryReady();
    if (gcry_md_open(&handle_, GCRY_MD_SHA256, 0) != 0) throw std::bad_alloc();
}

Sha256::~Sha256() { gcry_md_close(handle_); }

void Sha256::add(std::string_view bytes) { gcry_md_write(handle_, bytes.data(), bytes.size()); }

std::string Sha256::hex() const {
    // Reading the digest finalises the handle, so a copy is read.
    gcry_md_hd_t copy = nullptr;
    if (gcry_md_copy(&copy, handle_) != 0) throw std::bad_alloc();
    const unsigned char* digest = gcry_md_read(copy, GCRY_MD_SHA256);
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(64);
    for (unsigned i = 0; i < 32; ++i) {
        text.push_back(kDigits[digest[i] >> 4]);
        text.push_back(kDigits[digest[i] & 15]);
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
