#include "tablefiles/TableCipher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tableformat/BlowfishCipher.h"
#include "tableformat/TableFile.h"
#include "tableformat/TableText.h"

namespace casemix {

namespace {

std::string readWholeFile(const std::string& fileName, std::string& content) {
    const TableSizeLimit limit = TableSizeLimit::fromEnvironment();
    if (!limit.failure.empty()) return limit.failure;
    TableFile file;
    if (std::string failure = file.open(fileName, limit.bytes); !failure.empty()) return failure;
    if (std::string failure = file.readAll(content); !failure.empty()) return fileName + ": " + failure;
    return {};
}

// Enciphered files are written as the umask has it; plain ones for their owner only.
std::string writeWholeFile(const std::string& fileName, const std::string& content, bool ownerOnly) {
    const int descriptor =
        ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, ownerOnly ? 0600 : 0666);
    if (descriptor < 0) return "cannot write " + fileName + ": " + std::strerror(errno);
    // An existing file keeps its mode when opened.
    bool written = !ownerOnly || fchmod(descriptor, 0600) == 0;
    for (size_t done = 0; written && done < content.size();) {
        const ssize_t count = ::write(descriptor, content.data() + done, content.size() - done);
        if (count < 0 && errno == EINTR) continue;
        written = count > 0;
        if (written) done += size_t(count);
    }
    const std::string reason = std::strerror(errno);
    if (::close(descriptor) != 0) written = false;
    return written ? std::string() : "cannot write " + fileName + ": " + reason;
}

}  // namespace

bool encipherTableText(std::string_view plainText, std::string_view passPhrase, std::string& cipherText) {
    BlowfishCipher cipher;
    if (!cipher.setKey(passPhrase)) return false;
    cipherText.assign(plainText);
    const size_t remainder = cipherText.size() % BlowfishCipher::kBlockSize;
    if (remainder != 0) cipherText.append(BlowfishCipher::kBlockSize - remainder, '\n');
    cipher.encipher(reinterpret_cast<uint8_t*>(cipherText.data()), cipherText.size() / BlowfishCipher::kBlockSize);
    return true;
}

bool decipherTableText(std::string_view cipherText, std::string_view passPhrase, std::string& plainText) {
    if (cipherText.size() % BlowfishCipher::kBlockSize != 0) return false;
    BlowfishCipher cipher;
    if (!cipher.setKey(passPhrase)) return false;
    plainText.assign(cipherText);
    cipher.decipher(reinterpret_cast<uint8_t*>(plainText.data()), plainText.size() / BlowfishCipher::kBlockSize);
    return true;
}

std::string decipheredTextProblem(std::string_view plainText, const std::string& fileName) {
    const size_t bad = firstNonTextByte(withoutPadding(plainText));
    return bad == std::string_view::npos ? std::string() : notTextReason(fileName, bad);
}

std::string encipherTableFile(const std::string& plainFile, const std::string& cipherFile, std::string_view passPhrase) {
    std::string plain, cipher;
    if (std::string failure = readWholeFile(plainFile, plain); !failure.empty()) return failure;
    if (!encipherTableText(plain, passPhrase, cipher)) return "no pass phrase to encipher " + plainFile + " with";
    return writeWholeFile(cipherFile, cipher, false);
}

std::string decipherTableFile(const std::string& cipherFile, const std::string& plainFile, std::string_view passPhrase) {
    std::string cipher, plain;
    if (std::string failure = readWholeFile(cipherFile, cipher); !failure.empty()) return failure;
    if (cipher.size() % BlowfishCipher::kBlockSize != 0)
        return notWholeCipherBlocks(cipherFile, cipher.size());
    if (!decipherTableText(cipher, passPhrase, plain)) return "no pass phrase to decipher " + cipherFile + " with";
    if (std::string problem = decipheredTextProblem(plain, cipherFile); !problem.empty()) return problem;
    return writeWholeFile(plainFile, plain, true);
}

}  // namespace casemix
