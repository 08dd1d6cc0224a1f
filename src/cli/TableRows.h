#pragma once
// The rows of one deciphered table text, cut as the table loader cuts them:
// a line feed ends a row, a comma separates fields, a double quote groups,
// a carriage return is data; a table that skips a header line starts after
// the first line feed; the first row whose width does not fit the table,
// a blank line among them, ends the table.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace casemix::cli {

struct TableRow {
    int64_t line = 0;  // 1-based line of the text where the row starts
    std::vector<std::string> fields;
};

struct RowShape {
    bool skipHeaderLine = false;
    size_t minimumWidth = 0;
    size_t maximumWidth = 0;  // 0: no upper bound
};

std::vector<TableRow> readTableRows(std::string_view text, RowShape shape);

}  // namespace casemix::cli
