#include "cli/CsvExtractSource.h"

#include <sys/types.h>

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>
#include <map>
#include <string_view>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace casemix::cli {

namespace {

// "Diagnosis_12" is element 12 of "Diagnosis"; false for any other name.
bool splitNumberedColumn(const std::string& column, std::string& base, unsigned& number) {
    const size_t underscore = column.rfind('_');
    if (underscore == std::string::npos || underscore == 0 || underscore + 1 == column.size()) return false;
    const char* first = column.data() + underscore + 1;
    const char* last = column.data() + column.size();
    const auto [end, error] = std::from_chars(first, last, number);
    if (error != std::errc() || end != last || *first == '0') return false;
    base = column.substr(0, underscore);
    return true;
}

}  // namespace

// libcsv's parser states (its own, not in its header): a row has begun once
// the parser leaves the first, and a field in quotes is open in the third.
constexpr int kRowNotBegun = 0;
constexpr int kFieldBegun = 2;

CsvExtractSource::CsvExtractSource(LineReader& reader, CsvLayout layout, FILE* diagnostics)
    : reader_(reader), diagnostics_(diagnostics), layout_(std::move(layout)) {
    resetParser();
}

CsvExtractSource::~CsvExtractSource() { csv_free(&parser_); }

void CsvExtractSource::resetParser() {
    csv_free(&parser_);
    csv_init(&parser_, 0);
    csv_set_delim(&parser_, static_cast<unsigned char>(layout_.delimiter));
    building_ = Row();
}

void CsvExtractSource::onField(void* text, size_t length, void* self) {
    auto& source = *static_cast<CsvExtractSource*>(self);
    if (source.building_.cells.empty()) source.building_.line = source.rowStartLine_;
    source.building_.cells.emplace_back(static_cast<const char*>(text), length);
}

void CsvExtractSource::onRowEnd(int, void* self) {
    auto& source = *static_cast<CsvExtractSource*>(self);
    Row& row = source.building_;
    if (row.cells.empty()) row.line = source.rowStartLine_;
    row.end = source.reader_.offset();
    if (source.badLine_ >= row.line) row.fault = source.badLineFault_;
    source.completed_.push_back(std::move(row));
    source.building_ = Row();
}

void CsvExtractSource::endOfInput() {
    finished_ = true;
    if (parser_.quoted != 0 && parser_.pstate == kFieldBegun) {
        // The quote ran to the end: what it swallowed is one cell, so the
        // row is dropped and the extract is damaged.
        const int64_t lines = reader_.lineNumber() - rowStartLine_ + 1;
        const uint64_t bytes = reader_.offset() - rowStartOffset_;
        std::fprintf(diagnostics_,
                     "casemix: line %lld: a quote opened here is never closed; it swallowed %lld lines (%llu bytes) "
                     "to the end of the input; row skipped\n",
                     static_cast<long long>(rowStartLine_), static_cast<long long>(lines),
                     static_cast<unsigned long long>(bytes));
        ++rejected_;
        damage_ = "the extract is damaged: a quote opened on line " + std::to_string(rowStartLine_) +
                  " is never closed";
        resetParser();
        return;
    }
    csv_fini(&parser_, onField, onRowEnd, this);
}

bool CsvExtractSource::readRow(Row& row) {
    for (;;) {
        while (!completed_.empty()) {
            row = std::move(completed_.front());
            completed_.pop_front();
            if (width_ == 0) return true;  // the header
            if (row.fault.empty() && row.cells.size() != width_)
                row.fault = std::to_string(row.cells.size()) + " columns where the header has " + std::to_string(width_);
            if (row.fault.empty()) return true;
            std::fprintf(diagnostics_, "casemix: line %lld: %s; row skipped\n", static_cast<long long>(row.line),
                         row.fault.c_str());
            ++rejected_;
        }
        if (finished_) return false;
        const uint64_t lineStart = reader_.offset();
        std::string_view line;
        const LineReader::Outcome outcome = reader_.next(line);
        if (outcome == LineReader::Outcome::end || outcome == LineReader::Outcome::failed) {
            if (outcome == LineReader::Outcome::failed)
                damage_ = std::string("reading the input failed after line ") + std::to_string(reader_.lineNumber()) +
                          ": " + std::strerror(reader_.error());
            endOfInput();
            continue;
        }
        const int64_t number = reader_.lineNumber();
        if (parser_.pstate == kRowNotBegun && building_.cells.empty()) {
            rowStartLine_ = number;
            rowStartOffset_ = lineStart;
        }
        if (outcome == LineReader::Outcome::tooLong) {
            // The row it belongs to is lost; the next line starts afresh.
            std::fprintf(diagnostics_,
                         "casemix: line %lld: over the line limit: %llu bytes, the limit is %zu (--max-line); row "
                         "skipped\n",
                         static_cast<long long>(number), static_cast<unsigned long long>(reader_.lineLength()),
                         reader_.maxLine());
            ++rejected_;
            resetParser();
            continue;
        }
        size_t badByte = 0;
        if (!decodeLine(line, layout_.encoding, decoded_, &badByte)) {
            badLine_ = number;
            badLineFault_ = "not valid UTF-8 (byte " + std::to_string(badByte + 1) + " of line " +
                            std::to_string(number) + "; for Latin-1 input, --encoding latin1)";
            decoded_.assign(line);
        }
        decoded_.push_back('\n');
        csv_parse(&parser_, decoded_.data(), decoded_.size(), onField, onRowEnd, this);
    }
}

bool CsvExtractSource::planColumns(const std::vector<std::string>& header) {
    width_ = header.size();
    const std::string& spellIdName = layout_.spellIdColumn.empty() ? layout_.spellKeyColumn : layout_.spellIdColumn;
    const auto find = [&](const std::string& name, size_t& index) {
        const auto found = std::find(header.begin(), header.end(), name);
        if (found == header.end()) {
            failureReason_ = "the CSV header has no column " + name;
            return false;
        }
        index = static_cast<size_t>(found - header.begin());
        return true;
    };
    if (!find(layout_.spellKeyColumn, spellKeyColumn_) || !find(spellIdName, spellIdColumn_)) return false;

    std::map<std::string, size_t> itemIndex;
    std::map<std::string, std::vector<std::pair<unsigned, size_t>>> elements;
    for (size_t column = 0; column < header.size(); ++column) {
        const std::string& name = header[column];
        if (name == layout_.episodeIdColumn) {
            itemIndex.emplace("Id", items_.size());
            items_.push_back(Item{"Id", false, {column}});
            continue;
        }
        if (column == spellKeyColumn_ || column == spellIdColumn_) continue;
        std::string base;
        unsigned number = 0;
        if (splitNumberedColumn(name, base, number)) {
            if (itemIndex.emplace(base, items_.size()).second) items_.push_back(Item{base, true, {}});
            elements[base].emplace_back(number, column);
            continue;
        }
        if (itemIndex.emplace(name, items_.size()).second) items_.push_back(Item{name, false, {column}});
    }
    for (auto& [base, numbered] : elements) {
        std::sort(numbered.begin(), numbered.end());
        Item& item = items_[itemIndex[base]];
        if (!item.isArray) continue;  // a single column of the same name came first
        for (const auto& element : numbered) item.columns.push_back(element.second);
    }
    return true;
}

bool CsvExtractSource::start() {
    Row header;
    if (!readRow(header)) {
        failureReason_ = damage_.empty() ? "the CSV input has no header row" : damage_;
        return false;
    }
    if (!header.fault.empty()) {
        failureReason_ = "the CSV header is " + header.fault;
        return false;
    }
    // Spreadsheets often save a byte order mark before the first name.
    static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    std::string& first = header.cells.front();
    if (first.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0) first.erase(0, kByteOrderMark.size());
    if (!planColumns(header.cells)) {
        // An extract saved with another separator reads as one column.
        if (header.cells.size() == 1 && first.find_first_of(";\t|") != std::string::npos) {
            const char other = first[first.find_first_of(";\t|")];
            failureReason_ += std::string("; the header is one column holding '") + (other == '\t' ? "\\t" : std::string(1, other)) +
                              "': for an extract separated by it, give --delimiter " +
                              (other == '\t' ? "tab" : "'" + std::string(1, other) + "'");
        }
        return false;
    }
    return checkColumns(header.cells);
}

void CsvExtractSource::writeRequest(const std::vector<Row>& rows, GroupingWork& work) const {
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    const auto string = [&](const std::string& value) {
        writer.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
    };
    writer.StartObject();
    writer.Key("Group");
    string(layout_.mode);
    writer.Key("Spell");
    writer.StartObject();
    writer.Key("Id");
    string(rows.front().cells[spellIdColumn_]);
    writer.Key("Episodes");
    writer.StartArray();
    for (const Row& row : rows) {
        writer.StartObject();
        for (const Item& item : items_) {
            if (!item.isArray) {
                const std::string& cell = row.cells[item.columns.front()];
                if (cell.empty()) continue;
                string(item.name);
                string(cell);
                continue;
            }
            size_t used = item.columns.size();
            while (used > 0 && row.cells[item.columns[used - 1]].empty()) --used;
            if (used == 0) continue;
            string(item.name);
            writer.StartArray();
            for (size_t element = 0; element < used; ++element) string(row.cells[item.columns[element]]);
            writer.EndArray();
        }
        writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
    writer.EndObject();
    work.request.assign(text.GetString(), text.GetSize());
    work.key = rows.front().cells[spellKeyColumn_];
    work.records = static_cast<int64_t>(rows.size());
    work.line = rows.front().line;
    work.inputEnd = rows.back().end;
    work.fault.clear();
    work.faultDetail.clear();
}

bool CsvExtractSource::next(GroupingWork& work) {
    std::vector<Row> rows;
    if (havePending_) {
        rows.push_back(std::move(pending_));
        havePending_ = false;
    } else {
        Row first;
        if (!readRow(first)) return false;
        rows.push_back(std::move(first));
    }
    Row row;
    while (readRow(row)) {
        if (row.cells[spellKeyColumn_] != rows.front().cells[spellKeyColumn_]) {
            pending_ = std::move(row);
            havePending_ = true;
            break;
        }
        rows.push_back(std::move(row));
    }
    writeRequest(rows, work);
    return true;
}

bool CsvExtractSource::checkColumns(const std::vector<std::string>& header) {
    const ModeInputs& known = layout_.items;
    if (known.items.empty() && known.arrays.empty()) return true;
    const auto listed = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    std::set<std::string> reported;
    std::string refused;
    for (size_t column = 0; column < header.size(); ++column) {
        const std::string& name = header[column];
        if (column == spellKeyColumn_ || column == spellIdColumn_ || name == layout_.episodeIdColumn) continue;
        std::string base;
        unsigned number = 0;
        if (splitNumberedColumn(name, base, number) && listed(known.arrays, base)) continue;
        if (listed(known.items, name) || !reported.insert(name).second) continue;
        // An array item is offered in the numbered form, with the column's own number when it has one.
        const size_t digitsFrom = name.find_last_not_of("0123456789") + 1;
        const std::string number_ = digitsFrom < name.size() ? name.substr(digitsFrom) : "1";
        std::vector<std::string> candidates = known.items;
        for (const std::string& array : known.arrays) candidates.push_back(array + "_" + number_);
        std::string message = name + ": not an item of " + layout_.mode;
        if (const std::string nearest = nearestName(name, candidates); !nearest.empty())
            message += "; did you mean " + nearest + "?";
        if (layout_.strict)
            refused += (refused.empty() ? "" : "\ncasemix: ") + message;
        else
            std::fprintf(diagnostics_, "casemix: %s\n", message.c_str());
    }
    if (refused.empty()) return true;
    failureReason_ = refused + "\ncasemix: --strict refuses a column that is no item of the mode";
    return false;
}

std::string nearestName(const std::string& name, const std::vector<std::string>& names) {
    const auto lower = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    const std::string wanted = lower(name);
    std::string best;
    size_t bestDistance = std::string::npos;
    std::vector<size_t> previous, current;
    for (const std::string& candidate : names) {
        const std::string other = lower(candidate);
        // Edit distance, one row at a time.
        previous.resize(other.size() + 1);
        current.resize(other.size() + 1);
        for (size_t j = 0; j <= other.size(); ++j) previous[j] = j;
        for (size_t i = 1; i <= wanted.size(); ++i) {
            current[0] = i;
            for (size_t j = 1; j <= other.size(); ++j)
                current[j] = std::min({previous[j] + 1, current[j - 1] + 1,
                                       previous[j - 1] + (wanted[i - 1] == other[j - 1] ? 0 : 1)});
            std::swap(previous, current);
        }
        const size_t distance = previous[other.size()];
        if (distance < bestDistance) {
            bestDistance = distance;
            best = candidate;
        }
    }
    // Two edits at most, and fewer for short names, so that a suggestion is a likely misspelling.
    if (bestDistance <= 2 && bestDistance * 3 <= name.size()) return best;
    return "";
}

}  // namespace casemix::cli
