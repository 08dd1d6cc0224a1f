#include "cli/TableSet.h"

#include <gcrypt.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "reference/TableCipher.h"

namespace casemix::cli {

namespace {

bool readWholeFile(const std::string& path, std::string& content) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) return false;
    content = std::move(text).str();
    return true;
}

}  // namespace

bool readTableSet(const std::string& folder, std::string_view passPhrase, TableSetText& set, std::string& reason) {
    set.folder = folder;
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (size_t table = 0; table < kTableNames.size(); ++table) {
        const std::string path = prefix + kTableNames[table] + ".csv.enc";
        std::string cipherText;
        if (!readWholeFile(path, cipherText)) {
            reason = "cannot read " + path + ": " + std::strerror(errno);
            return false;
        }
        if (!decipherTableText(cipherText, passPhrase, set.texts[table])) {
            reason = "cannot decipher " + path + ": not whole cipher blocks, or an empty pass phrase";
            return false;
        }
    }
    return true;
}

std::string tableSetFingerprint(const TableSetText& set) {
    // The library must be told its version once before use; a host that
    // already initialised it is left as it is.
    if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P) && gcry_check_version(nullptr) == nullptr) return "";
    gcry_md_hd_t digest = nullptr;
    if (gcry_md_open(&digest, GCRY_MD_SHA256, 0) != 0) return "";
    for (const std::string& text : set.texts) gcry_md_write(digest, text.data(), text.size());
    const unsigned char* bytes = gcry_md_read(digest, GCRY_MD_SHA256);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned i = 0; bytes != nullptr && i < gcry_md_get_algo_dlen(GCRY_MD_SHA256); ++i) {
        hex.push_back(kDigits[bytes[i] >> 4]);
        hex.push_back(kDigits[bytes[i] & 15]);
    }
    gcry_md_close(digest);
    return hex;
}

}  // namespace casemix::cli
