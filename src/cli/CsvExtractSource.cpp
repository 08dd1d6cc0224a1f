#include "cli/CsvExtractSource.h"

#include <sys/types.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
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

CsvExtractSource::CsvExtractSource(FILE* input, CsvLayout layout, FILE* diagnostics)
    : input_(input), diagnostics_(diagnostics), layout_(std::move(layout)) {
    csv_init(&parser_, 0);
}

CsvExtractSource::~CsvExtractSource() {
    csv_free(&parser_);
    std::free(line_);
}

void CsvExtractSource::onField(void* text, size_t length, void* self) {
    auto& source = *static_cast<CsvExtractSource*>(self);
    if (source.building_.cells.empty()) source.building_.line = source.lineNumber_;
    source.building_.cells.emplace_back(static_cast<const char*>(text), length);
}

void CsvExtractSource::onRowEnd(int, void* self) {
    auto& source = *static_cast<CsvExtractSource*>(self);
    source.completed_.push_back(std::move(source.building_));
    source.building_ = Row();
}

bool CsvExtractSource::readRow(Row& row) {
    for (;;) {
        while (!completed_.empty()) {
            row = std::move(completed_.front());
            completed_.pop_front();
            if (width_ == 0 || row.cells.size() == width_) return true;
            std::fprintf(diagnostics_, "casemix: line %lld: %zu columns where the header has %zu; row skipped\n",
                         static_cast<long long>(row.line), row.cells.size(), width_);
            ++rejected_;
        }
        if (finished_) return false;
        const ssize_t length = getline(&line_, &lineCapacity_, input_);
        if (length < 0) {
            finished_ = true;
            csv_fini(&parser_, onField, onRowEnd, this);
            continue;
        }
        ++lineNumber_;
        csv_parse(&parser_, line_, static_cast<size_t>(length), onField, onRowEnd, this);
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
        failureReason_ = "the CSV input has no header row";
        return false;
    }
    // Spreadsheets often save a byte order mark before the first name.
    static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    std::string& first = header.cells.front();
    if (first.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0) first.erase(0, kByteOrderMark.size());
    return planColumns(header.cells);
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

}  // namespace casemix::cli
