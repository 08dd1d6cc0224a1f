#include "cli/HtmlReport.h"

#include <cstdio>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "cli/JsonArrays.h"
#include "cli/ReportAssets.h"

namespace casemix::cli {

namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// JSON inside a script element must hold no "<": "</script" would end the
// element and "<!--" change how the rest is read. "\u003c" reads as the same
// text in JSON, where "<" can only stand inside a string.
std::string scriptSafe(const std::string& json) {
    std::string safe;
    safe.reserve(json.size());
    for (const char c : json) {
        if (c == '<')
            safe += "\\u003c";
        else
            safe += c;
    }
    return safe;
}

std::string chartJson(const BarChart& chart) {
    rapidjson::StringBuffer text;
    JsonWriter writer(text);
    writer.StartObject();
    writer.Key("kind");
    writer.String("bar");
    writer.Key("labels");
    writeTextArray(writer, chart.labels);
    writer.Key("series");
    writer.StartArray();
    for (const auto& [name, values] : chart.series) {
        writer.StartObject();
        writer.Key("label");
        writer.String(name);
        writer.Key("values");
        writeCountArray(writer, values);
        writer.EndObject();
    }
    writer.EndArray();
    writer.Key("labelTitle");
    writer.String(chart.labelTitle);
    writer.Key("valueTitle");
    writer.String(chart.valueTitle);
    writer.Key("horizontal");
    writer.Bool(chart.horizontal);
    writer.Key("stacked");
    writer.Bool(chart.stacked);
    writer.Key("colors");
    writeTextArray(writer, chart.colors);
    writer.EndObject();
    return {text.GetString(), text.GetSize()};
}

std::string chartJson(const HeatMap& chart) {
    rapidjson::StringBuffer text;
    JsonWriter writer(text);
    writer.StartObject();
    writer.Key("kind");
    writer.String("heatmap");
    writer.Key("rows");
    writeTextArray(writer, chart.rows);
    writer.Key("columns");
    writeTextArray(writer, chart.columns);
    writer.Key("values");
    writer.StartArray();
    for (const std::vector<int64_t>& row : chart.values) writeCountArray(writer, row);
    writer.EndArray();
    writer.Key("rowTitle");
    writer.String(chart.rowTitle);
    writer.Key("columnTitle");
    writer.String(chart.columnTitle);
    writer.EndObject();
    return {text.GetString(), text.GetSize()};
}

}  // namespace

std::string escapeHtml(const std::string& text) {
    std::string safe;
    safe.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': safe += "&amp;"; break;
            case '<': safe += "&lt;"; break;
            case '>': safe += "&gt;"; break;
            case '"': safe += "&quot;"; break;
            case '\'': safe += "&#39;"; break;
            default: safe += c;
        }
    }
    return safe;
}

TableCell countCell(int64_t count) { return {std::to_string(count), std::to_string(count)}; }

TableCell shareCell(int64_t part, int64_t whole) {
    const double share = whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %%", share);
    char key[32];
    std::snprintf(key, sizeof key, "%.6f", share);
    return {text, key};
}

void HtmlTable::write(std::string& html) const {
    html += "<div class=\"table-box\"><table";
    if (sortable_) html += " class=\"sortable\"";
    html += "><caption>" + escapeHtml(caption_) + "</caption><thead><tr>";
    for (const Column& column : columns_)
        html += std::string("<th scope=\"col\"") + (column.numeric ? " class=\"num\"" : "") + ">" +
                escapeHtml(column.name) + "</th>";
    html += "</tr></thead><tbody>";
    if (rows_.empty())
        html += "<tr><td class=\"empty\" colspan=\"" + std::to_string(columns_.size()) + "\">none</td></tr>";
    for (const std::vector<TableCell>& row : rows_) {
        html += "<tr>";
        for (size_t i = 0; i < row.size(); ++i) {
            const bool numeric = i < columns_.size() && columns_[i].numeric;
            html += numeric ? "<td class=\"num\"" : "<td";
            if (!row[i].sortKey.empty()) html += " data-sort=\"" + escapeHtml(row[i].sortKey) + "\"";
            html += ">" + escapeHtml(row[i].text) + "</td>";
        }
        html += "</tr>";
    }
    html += "</tbody></table></div>";
}

void HtmlReport::addFact(std::string label, std::string value, bool code) {
    value = escapeHtml(value);
    facts_.emplace_back(std::move(label), code ? "<code>" + value + "</code>" : value);
}

void HtmlReport::startSection(const std::string& heading, const std::string& note) {
    body_ += "<h2>" + escapeHtml(heading) + "</h2>";
    if (!note.empty()) addNote(note);
}

void HtmlReport::addNote(const std::string& text) { body_ += "<p class=\"note\">" + escapeHtml(text) + "</p>"; }

std::string HtmlReport::chartId() { return "chart-" + std::to_string(++chartCount_); }

void HtmlReport::addFigure(const std::string& label, const BarChart& chart, const HtmlTable& table, Shape shape) {
    const std::string id = chartId();
    charts_ += (charts_.empty() ? "\"" : ",\"") + id + "\":" + chartJson(chart);
    body_ += std::string(shape == Shape::TableBelow ? "<div class=\"figure wide\">" : "<div class=\"figure\">") +
             "<div class=\"chart" + std::string(shape == Shape::TallBeside ? " tall" : "") +
             "\"><canvas data-chart=\"" + id + "\" role=\"img\" aria-label=\"" +
             escapeHtml(label + "; the numbers are in the table beside the chart") + "\"></canvas></div>";
    table.write(body_);
    body_ += "</div>";
}

void HtmlReport::addFigure(const std::string& label, const HeatMap& chart, const HtmlTable& table) {
    const std::string id = chartId();
    charts_ += (charts_.empty() ? "\"" : ",\"") + id + "\":" + chartJson(chart);
    body_ += "<div class=\"figure\"><div class=\"chart heatmap\"><svg data-chart=\"" + id +
             "\" role=\"img\" aria-label=\"" + escapeHtml(label + "; the numbers are in the table beside the chart") +
             "\" xmlns=\"http://www.w3.org/2000/svg\"></svg></div>";
    table.write(body_);
    body_ += "</div>";
}

void HtmlReport::addTable(const HtmlTable& table) {
    body_ += "<div class=\"figure wide\">";
    table.write(body_);
    body_ += "</div>";
}

std::string HtmlReport::html() const {
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                       "<title>" + escapeHtml(title_) + "</title><style>\n";
    page += reportStyle();
    page += "</style></head><body><header><h1>" + escapeHtml(title_) + "</h1><dl class=\"facts\">";
    for (const auto& [label, value] : facts_) page += "<dt>" + escapeHtml(label) + "</dt><dd>" + value + "</dd>";
    page += "</dl></header><main>";
    page += body_;
    page += "</main><footer>Made by casemix. Every chart's numbers are in the table beside it.</footer>";
    page += "<script id=\"report-data\" type=\"application/json\">" + scriptSafe("{\"charts\":{" + charts_ + "}}") +
            "</script>\n<script>\n";
    page += chartJsScript();
    page += "\n</script>\n<script>\n";
    page += reportScript();
    page += "\n</script></body></html>\n";
    return page;
}

}  // namespace casemix::cli
