#pragma once
// Splits a byte stream, delivered in chunks of 4096 bytes, into CSV records.
// Quotes only group (they never reach a field and cannot be escaped); a
// carriage return is ordinary data; a record may span any number of chunks.
// A UTF-8 byte order mark at the start of the text is skipped.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "reference/TableSource.h"

namespace casemix {

class CsvTokenizer : public TableSource {
public:
    static constexpr int32_t kChunkSize = 4096;

    size_t readRecord() override;
    const std::vector<std::string>& fields() const override { return fields_; }

protected:
    // Puts up to kChunkSize bytes of plain text into chunk and returns how
    // many; fewer than kChunkSize means the data has ended.
    virtual int32_t fillChunk(char* chunk) = 0;

    // Allocates the chunk, reads the first one, steps over a UTF-8 byte
    // order mark at the start and, for the header-skipping dialect, discards
    // the first line (searching the first chunk only).
    void begin(CsvDialect dialect);
    // Releases the chunk and the fields; every later read returns 0.
    void end();

private:
    void refill();
    std::string& startField(size_t& used);

    std::unique_ptr<char[]> chunk_;
    int32_t position_ = 0;
    int32_t count_ = 0;
    bool sourceEnded_ = true;  // no further chunk may be read
    bool finished_ = true;     // 0 was returned: final
    CsvDialect dialect_;
    std::vector<std::string> fields_;
};

}  // namespace casemix
