#pragma once
// A self-contained HTML report: a title, facts about the run, and sections
// of figures, each a chart with the table of its numbers beside it. The
// page inlines its styles, its script and Chart.js, and fetches nothing;
// the tables are written into the page, so they read (and print) without
// the script, and the charts are drawn from the same numbers embedded as
// JSON.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace casemix::cli {

struct TableCell {
    TableCell(std::string shown, std::string key = {}) : text(std::move(shown)), sortKey(std::move(key)) {}
    std::string text;
    std::string sortKey;  // for numbers: the plain value the column sorts by; empty: the text
};

class HtmlTable {
public:
    struct Column {
        std::string name;
        bool numeric = false;
    };
    HtmlTable(std::string caption, std::vector<Column> columns, bool sortable = false)
        : caption_(std::move(caption)), columns_(std::move(columns)), sortable_(sortable) {}

    void addRow(std::vector<TableCell> cells) { rows_.push_back(std::move(cells)); }
    bool empty() const { return rows_.empty(); }
    void write(std::string& html) const;

private:
    std::string caption_;
    std::vector<Column> columns_;
    std::vector<std::vector<TableCell>> rows_;
    bool sortable_;
};

TableCell countCell(int64_t count);
TableCell shareCell(int64_t part, int64_t whole);  // "12.5 %"

// What a chart shows. A bar chart has one value per label in each series;
// a heat map one value per row and column.
struct BarChart {
    std::vector<std::string> labels;
    std::vector<std::pair<std::string, std::vector<int64_t>>> series;  // name, values
    std::string labelTitle, valueTitle;
    bool horizontal = false;
    bool stacked = false;
    std::vector<std::string> colors;  // per series, CSS colours; the report's palette where not given
};
struct HeatMap {
    std::vector<std::string> rows, columns;
    std::vector<std::vector<int64_t>> values;  // [row][column]
    std::string rowTitle, columnTitle;
};

class HtmlReport {
public:
    explicit HtmlReport(std::string title) : title_(std::move(title)) {}

    void addFact(std::string label, std::string value, bool code = false);
    void startSection(const std::string& heading, const std::string& note = "");
    // A chart and the table of its numbers, side by side (one above the
    // other when the page is narrow or printed, or the table is wide).
    enum class Shape { Beside, TallBeside, TableBelow };
    void addFigure(const std::string& label, const BarChart& chart, const HtmlTable& table, Shape shape = Shape::Beside);
    void addFigure(const std::string& label, const HeatMap& chart, const HtmlTable& table);
    void addTable(const HtmlTable& table);
    void addNote(const std::string& text);

    std::string html() const;

private:
    std::string chartId();

    std::string title_;
    std::vector<std::pair<std::string, std::string>> facts_;  // label, HTML
    std::string body_;
    std::string charts_;  // members of the embedded "charts" object
    int chartCount_ = 0;
};

// Text made safe for HTML content and attribute values.
std::string escapeHtml(const std::string& text);

}  // namespace casemix::cli
