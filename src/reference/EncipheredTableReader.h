#pragma once
// Reads one enciphered table file: deciphers it a chunk at a time in place
// and splits the plain text into records.

#include <fstream>
#include <string>

#include "tableformat/BlowfishCipher.h"
#include "reference/CsvTokenizer.h"
#include "tableformat/Sha256.h"

namespace casemix {

class EncipheredTableReader : public CsvTokenizer {
public:
    ~EncipheredTableReader() override { closeTable(); }

    // False when the file cannot be opened for reading (or the pass phrase
    // is empty). The pass phrase is not checked: a wrong one yields noise.
    bool openTable(const std::string& fileName, const std::string& passPhrase, CsvDialect dialect);
    // Every deciphered byte of the file goes into digest, also what lies
    // after the record that ended the table (read when the table closes).
    // Set before openTable, which reads the first chunk.
    void digestInto(Sha256* digest) { digest_ = digest; }
    void closeTable();

protected:
    int32_t fillChunk(char* chunk) override;

private:
    int32_t decipherChunk(char* chunk);

    BlowfishCipher cipher_;
    std::ifstream file_;
    Sha256* digest_ = nullptr;
};

}  // namespace casemix
