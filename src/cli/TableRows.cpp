#include "cli/TableRows.h"

#include <csv.h>

#include <algorithm>

namespace casemix::cli {

namespace {

// Only a line feed ends a row, and no byte is trimmed from a field: table
// codes may hold spaces, and a carriage return stays in the last field.
int isLineFeed(unsigned char c) { return c == '\n' ? 1 : 0; }
int isNeverSpace(unsigned char) { return 0; }

class RowCollector {
public:
    explicit RowCollector(RowShape shape, int64_t firstLine) : shape_(shape), line_(firstLine) {}

    static void onField(void* text, size_t length, void* self) {
        auto& collector = *static_cast<RowCollector*>(self);
        const char* bytes = static_cast<const char*>(text);
        collector.current_.fields.emplace_back(bytes == nullptr ? "" : std::string(bytes, length));
        collector.fieldLineFeeds_ += std::count(bytes, bytes + (bytes == nullptr ? 0 : length), '\n');
    }
    static void onRowEnd(int, void* self) { static_cast<RowCollector*>(self)->endRow(); }

    bool ended() const { return ended_; }
    // After the last line feed: a row there counts only when its last field is not empty.
    void finishing() { finishing_ = true; }
    std::vector<TableRow>& rows() { return rows_; }

private:
    void endRow() {
        current_.line = line_;
        line_ += 1 + fieldLineFeeds_;
        fieldLineFeeds_ = 0;
        const size_t width = current_.fields.size();
        const bool fits = width >= shape_.minimumWidth && (shape_.maximumWidth == 0 || width <= shape_.maximumWidth);
        const bool whole = width > 0 && !(finishing_ && current_.fields.back().empty());
        if (!ended_ && fits && whole)
            rows_.push_back(std::move(current_));
        else
            ended_ = true;
        current_ = TableRow();
    }

    RowShape shape_;
    int64_t line_;
    int64_t fieldLineFeeds_ = 0;
    bool ended_ = false;
    bool finishing_ = false;
    TableRow current_;
    std::vector<TableRow> rows_;
};

}  // namespace

std::vector<TableRow> readTableRows(std::string_view text, RowShape shape) {
    int64_t firstLine = 1;
    if (shape.skipHeaderLine) {
        const size_t lineFeed = text.find('\n');
        text = lineFeed == std::string_view::npos ? std::string_view() : text.substr(lineFeed + 1);
        firstLine = 2;
    }
    RowCollector collector(shape, firstLine);
    csv_parser parser{};
    // Every line feed is reported, so a blank line arrives as a row of no
    // fields and ends the table as it does for the loader.
    csv_init(&parser, CSV_REPALL_NL);
    csv_set_term_func(&parser, isLineFeed);
    csv_set_space_func(&parser, isNeverSpace);
    // The text is parsed in slices so that the rows after the table's end,
    // often the bulk of a damaged text, are not cut up for nothing.
    constexpr size_t kSlice = 64 << 10;
    for (size_t offset = 0; offset < text.size() && !collector.ended(); offset += kSlice) {
        const std::string_view slice = text.substr(offset, kSlice);
        csv_parse(&parser, slice.data(), slice.size(), RowCollector::onField, RowCollector::onRowEnd, &collector);
    }
    collector.finishing();
    if (!collector.ended()) csv_fini(&parser, RowCollector::onField, RowCollector::onRowEnd, &collector);
    csv_free(&parser);
    return std::move(collector.rows());
}

}  // namespace casemix::cli
