#include "cli/TableSet.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tableformat/Sha256.h"
#include "tablefiles/TableCipher.h"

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
    for (size_t table = 0; table < kTableCount; ++table) {
        const std::string path = prefix + kTableFileNames[table];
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
    Sha256 digest;
    for (const std::string& text : set.texts) digest.add(text);
    return digest.hex();
}

}  // namespace casemix::cli
