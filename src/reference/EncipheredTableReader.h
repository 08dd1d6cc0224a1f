#pragma once
// Reads one enciphered table file: the file read whole and deciphered in
// memory (DecipheredTable.h), its plain text split into records in place.
// Refuses what no table file is (anything but a regular file, a file over
// the size limit, a length that is not whole cipher blocks, a file that does
// not match its seal) before reading records, and stops at the chunk of the
// first deciphered bytes that are not text.

#include <memory>
#include <string>

#include "reference/CsvTokenizer.h"
#include "reference/DecipheredTable.h"

namespace casemix {

// How opening a table went: an empty failure on success, else why, naming the file.
struct TableOpenStatus {
    std::string failure;
    bool ok() const { return failure.empty(); }
    explicit operator bool() const { return ok(); }
};

class EncipheredTableReader : public CsvTokenizer {
public:
    using Options = DecipherOptions;

    ~EncipheredTableReader() override { closeTable(); }

    // Reads and deciphers the file. The pass phrase is judged by what it
    // deciphers to: see damage().
    TableOpenStatus openTable(const std::string& fileName, const std::string& passPhrase, CsvDialect dialect,
                              const Options& options);
    TableOpenStatus openTable(const std::string& fileName, const std::string& passPhrase, CsvDialect dialect) {
        return openTable(fileName, passPhrase, dialect, Options{});
    }
    // Splits a file deciphered already, which the reader keeps while it reads.
    TableOpenStatus openTable(std::shared_ptr<const DecipheredTable> table, CsvDialect dialect);
    void closeTable();

    // The damage shows once the records have reached it.
    std::string damage() const override;
    bool damagedFromStart() const override { return !damage().empty() && table_->damagedFromStart; }

private:
    std::shared_ptr<const DecipheredTable> table_;
};

}  // namespace casemix
