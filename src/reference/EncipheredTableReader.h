#pragma once
// Reads one enciphered table file: deciphers it a chunk at a time in place
// and splits the plain text into records. Refuses what no table file is
// (anything but a regular file, a file over the size limit, a length that
// is not whole cipher blocks, a file that does not match its seal) before
// reading, and stops at the first deciphered bytes that are not text.

#include <cstdint>
#include <string>

#include "tableformat/BlowfishCipher.h"
#include "reference/CsvTokenizer.h"
#include "tableformat/Sha256.h"
#include "tableformat/TableFile.h"
#include "tableformat/TableManifest.h"

namespace casemix {

// How opening a table went: an empty failure on success, else why, naming the file.
struct TableOpenStatus {
    std::string failure;
    bool ok() const { return failure.empty(); }
    explicit operator bool() const { return ok(); }
};

class EncipheredTableReader : public CsvTokenizer {
public:
    struct Options {
        uint64_t maxBytes = kDefaultMaxTableBytes;
        const FileSeal* seal = nullptr;  // checked before anything is read, when given
    };

    ~EncipheredTableReader() override { closeTable(); }

    // Opens the file and reads its first chunk. The pass phrase is judged by
    // what it deciphers to: see damage().
    TableOpenStatus openTable(const std::string& fileName, const std::string& passPhrase, CsvDialect dialect,
                              const Options& options);
    TableOpenStatus openTable(const std::string& fileName, const std::string& passPhrase, CsvDialect dialect) {
        return openTable(fileName, passPhrase, dialect, Options{});
    }
    // Every deciphered byte of the file goes into digest, also what lies
    // after the record that ended the table (read when the table closes).
    // Set before openTable, which reads the first chunk.
    void digestInto(Sha256* digest) { digest_ = digest; }
    void closeTable();

    std::string damage() const override { return damage_; }
    bool damagedFromStart() const override { return damagedFromStart_; }

protected:
    int32_t fillChunk(char* chunk) override;

private:
    std::string checkSeal(const FileSeal& seal);
    int32_t decipherChunk(char* chunk);

    BlowfishCipher cipher_;
    TableFile file_;
    std::string fileName_;
    uint64_t offset_ = 0;  // bytes deciphered so far
    std::string damage_;
    bool damagedFromStart_ = false;
    Sha256* digest_ = nullptr;
};

}  // namespace casemix
