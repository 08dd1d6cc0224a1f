#include "reference/CsvTokenizer.h"

namespace casemix {

void CsvTokenizer::begin(CsvDialect dialect) {
    dialect_ = dialect;
    chunk_ = std::make_unique<char[]>(kChunkSize);
    position_ = 0;
    count_ = 0;
    sourceEnded_ = false;
    finished_ = false;
    // The first chunk is read at once, so a source finds noise before the
    // first record is asked for.
    refill();
    // A byte order mark is no part of the first field.
    if (count_ >= 3 && static_cast<unsigned char>(chunk_[0]) == 0xEF && static_cast<unsigned char>(chunk_[1]) == 0xBB &&
        static_cast<unsigned char>(chunk_[2]) == 0xBF)
        position_ = 3;
    if (!dialect_.skipHeaderLine) return;
    while (position_ < count_) {
        if (chunk_[position_++] == '\n') return;
    }
    // No line feed in the first chunk: all of it counts as header.
}

void CsvTokenizer::end() {
    chunk_.reset();
    fields_.clear();
    fields_.shrink_to_fit();
    position_ = count_ = 0;
    sourceEnded_ = finished_ = true;
}

void CsvTokenizer::refill() {
    position_ = 0;
    if (sourceEnded_) {
        count_ = 0;
        return;
    }
    count_ = fillChunk(chunk_.get());
    if (count_ < kChunkSize) sourceEnded_ = true;
}

// Field texts are reused from record to record, so rows of one width
// allocate nothing once their fields have grown to size.
std::string& CsvTokenizer::startField(size_t& used) {
    if (used < fields_.size()) {
        fields_[used].clear();
    } else {
        fields_.emplace_back();
    }
    return fields_[used++];
}

size_t CsvTokenizer::readRecord() {
    if (finished_) {
        fields_.clear();
        return 0;
    }
    size_t used = 0;
    std::string* field = &startField(used);
    bool inQuotes = false;
    const char quote = dialect_.quote;
    const char delimiter = dialect_.delimiter;
    for (;;) {
        if (position_ >= count_) refill();
        const char* data = chunk_.get();
        int32_t i = position_;
        int32_t runStart = i;  // plain bytes are appended a run at a time
        while (i < count_) {
            const char b = data[i];
            if (b == quote) {
                field->append(data + runStart, i - runStart);
                inQuotes = !inQuotes;
                runStart = ++i;
            } else if (!inQuotes && b == delimiter) {
                field->append(data + runStart, i - runStart);
                field = &startField(used);
                runStart = ++i;
            } else if (!inQuotes && b == '\n') {
                field->append(data + runStart, i - runStart);
                position_ = i + 1;
                fields_.resize(used);
                return used;
            } else {
                ++i;
            }
        }
        field->append(data + runStart, i - runStart);
        position_ = count_;
        if (count_ != kChunkSize) break;
    }
    // The data has ended; a last line without a line feed still counts when
    // its last field holds something.
    fields_.resize(used);
    if (fields_.back().empty()) {
        fields_.clear();
        finished_ = true;
        return 0;
    }
    return used;
}

}  // namespace casemix
