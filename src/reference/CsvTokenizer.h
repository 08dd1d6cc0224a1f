#pragma once
// Splits table text held in memory into CSV records whose fields are views
// into the text. Quotes only group (they never reach a field and cannot be
// escaped); a carriage return is ordinary data; a UTF-8 byte order mark at
// the start of the text is skipped. Only a field that quotes split into
// pieces is copied, the pieces joined.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "reference/TableSource.h"

namespace casemix {

class CsvTokenizer : public TableSource {
public:
    // The header line is looked for in the first 4096 bytes only, as the
    // chunk in which a table's first line has always been searched.
    static constexpr size_t kChunkSize = 4096;

    size_t readRecord() override;
    const std::vector<std::string_view>& fields() const override { return fields_; }

    // A run of the records not yet read, with a tokenizer of its own that
    // reads them as this one would, and the lines it holds.
    struct Part;
    // The records not yet read, cut at line ends into at most parts runs of
    // about equal size, so that each may be read on a thread of its own.
    // Each run but the last ends just before a line that is not blank; the
    // last ends where this text does. With keyFields, a run rather ends
    // before the line nearest the even cut where the first keyFields fields
    // change, found by halving (a key that comes back between two lines of
    // the same key may hide a change), and is cut evenly only where no
    // change is found. Empty when the text cannot be cut so: every byte is
    // not readable, reading has ended, or the text holds a quote (a quoted
    // field may hold a line feed, so a line is then not always a record).
    // Reads nothing of this one.
    std::vector<Part> splitUnread(size_t parts, size_t keyFields = 0) const;
    // The bytes not yet read.
    size_t unreadBytes() const { return finished_ ? 0 : readable_ - position_; }

protected:
    // Starts on text, of which only the first readable bytes may be split:
    // the data ends there. Steps over a byte order mark and, for the
    // header-skipping dialect, discards the first line (searching the first
    // chunk only). The text must outlive the tokenizer's reads.
    void begin(std::string_view text, size_t readable, CsvDialect dialect);
    // Every later read returns 0.
    void end();
    // Whether the reads have needed bytes past the readable ones while more
    // text follows: the bytes there were not to be read.
    bool ranOut() const { return ranOut_; }

private:
    // One field as it is built: a view of one run of bytes, or the runs
    // joined in joined_ once a second one comes.
    struct Field {
        const char* start = nullptr;
        size_t length = 0;
        bool joined = false;
        size_t joinedAt = 0;
    };
    enum class FieldEnd { delimiter, lineFeed, data };
    // The field from start on, whose quotes group its bytes.
    FieldEnd readQuotedField(size_t start, size_t& i);
    size_t nextSpecial(size_t i, size_t end) const;
    void addRun(Field& field, const char* start, size_t length);
    size_t finishRecord();
    size_t endOfData();

    std::string_view text_;
    size_t readable_ = 0;
    size_t position_ = 0;
    bool finished_ = true;  // 0 was returned: final
    bool ranOut_ = false;
    CsvDialect dialect_;
    bool special_[256] = {};  // the quote, the delimiter and the line feed
    std::vector<std::string_view> fields_;
    std::string joined_;
    std::vector<std::pair<size_t, Field>> joinedFields_;  // field number and its pieces, of the record being read
};

struct CsvTokenizer::Part {
    CsvTokenizer records;
    size_t lines = 0;  // line feeds in the run: its records, but for a last line without one
};

}  // namespace casemix
