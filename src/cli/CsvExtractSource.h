#pragma once
// A CSV extract of patient activity turned into grouping requests. The
// header row names the data items; each row is one episode, day or
// attendance, and consecutive rows sharing the spell key form one spell.
// Array items come as numbered columns (Diagnosis_1, Diagnosis_2, ...): a
// trailing run of empty cells adds no elements, an inner empty cell is an
// empty element. An empty cell of a single item leaves the item out.

#include <csv.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "cli/RequestSource.h"

namespace casemix::cli {

struct CsvLayout {
    std::string mode;              // the requests' "Group"
    std::string spellKeyColumn;    // rows of one spell share its value
    std::string spellIdColumn;     // the spell's "Id"; the spell key column when empty
    std::string episodeIdColumn = "Id";  // each episode's "Id"
};

class CsvExtractSource : public RequestSource {
public:
    // Problems with rows are reported on diagnostics.
    CsvExtractSource(FILE* input, CsvLayout layout, FILE* diagnostics);
    CsvExtractSource(const CsvExtractSource&) = delete;
    CsvExtractSource& operator=(const CsvExtractSource&) = delete;
    ~CsvExtractSource() override;

    // Reads the header row; false with failureReason() when it is missing
    // or lacks a named column.
    bool start();
    const std::string& failureReason() const { return failureReason_; }

    bool next(GroupingWork& work) override;
    int64_t rejected() const override { return rejected_; }

private:
    struct Row {
        std::vector<std::string> cells;
        int64_t line = 0;
    };
    // Where a column's cells go in an episode.
    struct Item {
        std::string name;
        bool isArray = false;
        std::vector<size_t> columns;  // one for a single item; by element number for an array
    };

    static void onField(void* text, size_t length, void* self);
    static void onRowEnd(int terminator, void* self);
    bool readRow(Row& row);  // the next row of the header's width; false at the end
    bool planColumns(const std::vector<std::string>& header);
    void writeRequest(const std::vector<Row>& rows, GroupingWork& work) const;

    FILE* input_;
    FILE* diagnostics_;
    CsvLayout layout_;
    csv_parser parser_{};
    bool finished_ = false;
    char* line_ = nullptr;
    size_t lineCapacity_ = 0;
    int64_t lineNumber_ = 0;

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
};

}  // namespace casemix::cli
