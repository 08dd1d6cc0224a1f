#pragma once
// Enciphers and deciphers whole table files, for whoever maintains the
// reference data. The reader deciphers chunk by chunk; this is its inverse.

#include <string>
#include <string_view>

namespace casemix {

// Enciphers plain table text; the last block is padded with line feeds, so
// the padding reads as a blank line that ends the table. False for an empty
// pass phrase.
bool encipherTableText(std::string_view plainText, std::string_view passPhrase, std::string& cipherText);

// Deciphers enciphered table text, padding included. False for an empty
// pass phrase or a text that is not whole blocks.
bool decipherTableText(std::string_view cipherText, std::string_view passPhrase, std::string& plainText);

// Why deciphered text is not table text, naming fileName ("" when it is):
// noise from its first bytes asks whether the pass phrase is right.
std::string decipheredTextProblem(std::string_view plainText, const std::string& fileName);

// The same from file to file; an empty text on success, otherwise why,
// naming the file. Only regular files within the table size limit are
// read. Deciphering writes nothing unless the result is text, and writes
// the plain file readable by its owner alone (mode 0600).
std::string encipherTableFile(const std::string& plainFile, const std::string& cipherFile, std::string_view passPhrase);
std::string decipherTableFile(const std::string& cipherFile, const std::string& plainFile, std::string_view passPhrase);

}  // namespace casemix
