#pragma once
// A source of CSV records for one table file: the enciphered reader, or
// plain text for tests and tools.

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tableformat/TableFileNames.h"

namespace casemix {

struct CsvDialect {
    bool skipHeaderLine = false;
    char delimiter = ',';
    char quote = '"';
};

class TableSource {
public:
    virtual ~TableSource() = default;
    // Number of fields of the next record; 0 when none is left (final).
    virtual size_t readRecord() = 0;
    // The fields of the record last read, views valid until the next read
    // (and while the source lives).
    virtual const std::vector<std::string_view>& fields() const = 0;
    // Why the bytes of the source are not a table, naming the file ("" while
    // nothing is wrong). A source stops delivering records where it finds
    // the damage, so 0 from readRecord may mean damage: ask after the last read.
    virtual std::string damage() const { return {}; }
    // Whether the damage was there from the first bytes, as a wrong pass
    // phrase gives it.
    virtual bool damagedFromStart() const { return false; }
};

// The cipher pads the last block of a table with line feeds, which read as
// blank lines: a table whose blank line is followed by nothing else ended
// with its data, not before it. Reads the rest of the source.
inline bool onlyBlankLinesFollow(TableSource& source) {
    for (;;) {
        const size_t count = source.readRecord();
        if (count == 0) return true;
        if (count != 1 || !source.fields()[0].empty()) return false;
    }
}

class TableOpener {
public:
    virtual ~TableOpener() = default;
    // nullptr when the file cannot be opened.
    virtual std::unique_ptr<TableSource> open(const std::string& fileName, CsvDialect dialect) = 0;
    // How the file is named in a failure reason (the full path for files).
    virtual std::string location(const std::string& fileName) const { return fileName; }
    // Why the last open of the file failed, naming it.
    virtual std::string openFailure(const std::string& fileName) const { return "cannot open " + location(fileName); }
    // Whether every table must yield a row: a delivered table is never
    // empty, so an empty one is damage; small sets in tests may leave tables empty.
    virtual bool requiresRows() const { return false; }
    // A load of the whole set starts: what fingerprint covers starts afresh.
    virtual void startSet() = 0;
    // The SHA-256 of every text opened since the set started, in the order
    // opened, as hex.
    virtual std::string fingerprint() const = 0;
};

// Tables held as plain CSV texts, keyed by file name ("Lists.csv.enc");
// a file without a text cannot be opened. Tokenized exactly as deciphered
// text is. A source reads the text in place, so it must not outlive the
// opener or a change of its file.
class PlainTextTables : public TableOpener {
public:
    PlainTextTables() = default;
    // The texts of a set written by the table tools.
    PlainTextTables(TableTexts texts) : files(std::move(texts.files)) {}  // NOLINT: converts on purpose

    std::map<std::string, std::string> files;
    std::unique_ptr<TableSource> open(const std::string& fileName, CsvDialect dialect) override;
    void startSet() override { opened_.clear(); }
    std::string fingerprint() const override;

private:
    std::vector<std::string> opened_;  // file names in the order opened
};

}  // namespace casemix
