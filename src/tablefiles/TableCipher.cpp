#include "tablefiles/TableCipher.h"

#include <fstream>
#include <iterator>

#include "tableformat/BlowfishCipher.h"

namespace casemix {

namespace {

bool readWholeFile(const std::string& fileName, std::string& content) {
    std::ifstream file(fileName, std::ios::in | std::ios::binary);
    if (!file) return false;
    content.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

bool writeWholeFile(const std::string& fileName, const std::string& content) {
    std::ofstream file(fileName, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    file.close();
    return !file.fail();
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

bool encipherTableFile(const std::string& plainFile, const std::string& cipherFile, std::string_view passPhrase) {
    std::string plain, cipher;
    return readWholeFile(plainFile, plain) && encipherTableText(plain, passPhrase, cipher) &&
           writeWholeFile(cipherFile, cipher);
}

bool decipherTableFile(const std::string& cipherFile, const std::string& plainFile, std::string_view passPhrase) {
    std::string cipher, plain;
    return readWholeFile(cipherFile, cipher) && decipherTableText(cipher, passPhrase, plain) &&
           writeWholeFile(plainFile, plain);
}

}  // namespace casemix
