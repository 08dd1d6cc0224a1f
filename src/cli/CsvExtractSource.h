#pragma once
// A CSV extract of patient activity turned into grouping requests. The
// header row names the data items; each row is one episode, day or
// attendance, and consecutive rows sharing the spell key form one spell.
// Array items come as numbered columns (Diagnosis_1, Diagnosis_2, ...): a
// trailing run of empty cells adds no elements, an inner empty cell is an
// empty element. An empty cell of a single item leaves the item out.
//
// A row that cannot be read whole (another width than the header, a line
// over the limit, bytes that are not text in the input's encoding) is
// reported with its line and skipped. A quote left open at the end of the
// input is reported with the line it opened on and what it swallowed, and
// makes the extract damaged (failure()).

#include <csv.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "cli/LineReader.h"
#include "cli/ModeOutputs.h"
#include "cli/RequestSource.h"
#include "cli/TextEncoding.h"

namespace casemix::cli {

struct CsvLayout {
    std::string mode;              // the requests' "Group"
    std::string spellKeyColumn;    // rows of one spell share its value
    std::string spellIdColumn;     // the spell's "Id"; the spell key column when empty
    std::string episodeIdColumn = "Id";  // each episode's "Id"
    char delimiter = ',';
    InputEncoding encoding = InputEncoding::utf8;
    // The mode's request items. A header column that is none of them (nor a
    // numbered column of an array item, nor a key column) is reported once;
    // empty items check nothing.
    ModeInputs items;
    bool strict = false;  // such a column is an error rather than a warning
};

class CsvExtractSource : public RequestSource {
public:
    // Problems with rows are reported on diagnostics.
    CsvExtractSource(LineReader& reader, CsvLayout layout, FILE* diagnostics);
    CsvExtractSource(const CsvExtractSource&) = delete;
    CsvExtractSource& operator=(const CsvExtractSource&) = delete;
    ~CsvExtractSource() override;

    // Reads the header row; false with failureReason() when it is missing,
    // lacks a named column, or (strict) names a column that is no item.
    bool start();
    const std::string& failureReason() const { return failureReason_; }

    bool next(GroupingWork& work) override;
    bool requestWaiting() const override { return !completed_.empty() || reader_.lineWaiting(); }
    int64_t rejected() const override { return rejected_; }
    std::string failure() const override { return damage_; }

private:
    struct Row {
        std::vector<std::string> cells;
        int64_t line = 0;
        uint64_t end = 0;    // input bytes up to the end of the row
        std::string fault;  // why the row cannot be used
    };
    // Where a column's cells go in an episode.
    struct Item {
        std::string name;
        bool isArray = false;
        std::vector<size_t> columns;  // one for a single item; by element number for an array
    };

    static void onField(void* text, size_t length, void* self);
    static void onRowEnd(int terminator, void* self);
    void resetParser();
    bool readRow(Row& row);  // the next row of the header's width; false at the end
    void endOfInput();
    bool planColumns(const std::vector<std::string>& header);
    bool checkColumns(const std::vector<std::string>& header);
    void writeRequest(const std::vector<Row>& rows, GroupingWork& work) const;

    LineReader& reader_;
    FILE* diagnostics_;
    CsvLayout layout_;
    csv_parser parser_{};
    bool finished_ = false;
    std::string decoded_;  // the line being parsed, in UTF-8, with its line feed
    int64_t rowStartLine_ = 0;     // where the row being parsed began
    uint64_t rowStartOffset_ = 0;
    int64_t badLine_ = 0;          // the last line that was not valid text
    std::string badLineFault_;

    Row building_;
    std::deque<Row> completed_;

    size_t width_ = 0;
    size_t spellKeyColumn_ = 0;
    size_t spellIdColumn_ = 0;
    std::vector<Item> items_;
    bool havePending_ = false;
    Row pending_;  // first row of the next spell
    int64_t rejected_ = 0;
    std::string failureReason_;
    std::string damage_;
};

// The name of names nearest to name (case aside, by edits), when it is
// close enough to be a likely misspelling; "" otherwise.
std::string nearestName(const std::string& name, const std::vector<std::string>& names);

}  // namespace casemix::cli
