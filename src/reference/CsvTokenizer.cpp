#include "reference/CsvTokenizer.h"

#include <algorithm>

namespace casemix {

void CsvTokenizer::begin(std::string_view text, size_t readable, CsvDialect dialect) {
    text_ = text;
    readable_ = std::min(readable, text.size());
    position_ = 0;
    finished_ = false;
    // Bytes that may not be read from the first one on show at once.
    ranOut_ = readable_ == 0 && !text.empty();
    dialect_ = dialect;
    fields_.clear();
    const size_t firstChunk = std::min(readable_, kChunkSize);
    // A byte order mark is no part of the first field.
    if (firstChunk >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
        position_ = 3;
    if (!dialect_.skipHeaderLine) return;
    while (position_ < firstChunk) {
        if (text[position_++] == '\n') return;
    }
    // No line feed in the first chunk: all of it counts as header.
}

void CsvTokenizer::end() {
    text_ = {};
    readable_ = position_ = 0;
    finished_ = true;
    fields_.clear();
    fields_.shrink_to_fit();
    joined_.clear();
    joined_.shrink_to_fit();
    joinedFields_.clear();
}

void CsvTokenizer::addRun(Field& field, const char* start, size_t length) {
    if (length == 0) return;
    if (!field.joined && field.length == 0) {
        field.start = start;
        field.length = length;
        return;
    }
    if (!field.joined) {
        field.joined = true;
        field.joinedAt = joined_.size();
        joined_.append(field.start, field.length);
    }
    joined_.append(start, length);
    field.length += length;
}

void CsvTokenizer::endField(Field& field) {
    if (field.joined) joinedFields_.emplace_back(fields_.size(), field);
    fields_.emplace_back(field.start, field.length);
    field = Field{};
}

// Joined fields point into joined_ only once it has stopped growing.
size_t CsvTokenizer::finishRecord() {
    for (const auto& [index, field] : joinedFields_) fields_[index] = std::string_view(joined_.data() + field.joinedAt, field.length);
    return fields_.size();
}

size_t CsvTokenizer::readRecord() {
    fields_.clear();
    if (finished_) return 0;
    joined_.clear();
    joinedFields_.clear();
    const char* const data = text_.data();
    const char quote = dialect_.quote;
    const char delimiter = dialect_.delimiter;
    bool inQuotes = false;
    Field field;
    size_t i = position_;
    size_t runStart = i;
    while (i < readable_) {
        const char b = data[i];
        if (b == quote) {
            addRun(field, data + runStart, i - runStart);
            inQuotes = !inQuotes;
            runStart = ++i;
        } else if (!inQuotes && b == delimiter) {
            addRun(field, data + runStart, i - runStart);
            endField(field);
            runStart = ++i;
        } else if (!inQuotes && b == '\n') {
            addRun(field, data + runStart, i - runStart);
            endField(field);
            position_ = i + 1;
            return finishRecord();
        } else {
            ++i;
        }
    }
    // The data has ended; a last line without a line feed still counts when
    // its last field holds something.
    if (readable_ < text_.size()) ranOut_ = true;
    addRun(field, data + runStart, i - runStart);
    endField(field);
    position_ = i;
    if (fields_.back().empty()) {
        fields_.clear();
        finished_ = true;
        return 0;
    }
    return finishRecord();
}

}  // namespace casemix
