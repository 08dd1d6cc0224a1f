#include "reference/CsvTokenizer.h"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace casemix {

void CsvTokenizer::begin(std::string_view text, size_t readable, CsvDialect dialect) {
    text_ = text;
    readable_ = std::min(readable, text.size());
    position_ = 0;
    finished_ = false;
    // Bytes that may not be read from the first one on show at once.
    ranOut_ = readable_ == 0 && !text.empty();
    dialect_ = dialect;
    for (bool& special : special_) special = false;
    special_[static_cast<unsigned char>(dialect.quote)] = true;
    special_[static_cast<unsigned char>(dialect.delimiter)] = true;
    special_[static_cast<unsigned char>('\n')] = true;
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

namespace {

// Line feeds in the bytes; whether one of them is the quote.
struct LineCount {
    size_t lines = 0;
    bool quoted = false;
};

LineCount countLines(std::string_view text, char quote) {
    LineCount count;
    size_t i = 0;
#ifdef __SSE2__
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i quotes = _mm_set1_epi8(quote);
    __m128i anyQuote = _mm_setzero_si128();
    // Each byte of counts counts the line feeds in its place over up to 255
    // blocks (a match is -1, so subtracting it adds one), then the bytes are
    // summed: no bit count per block, which without the instruction set's
    // own is a call into the compiler's library.
    while (i + 16 <= text.size()) {
        __m128i counts = _mm_setzero_si128();
        for (size_t blocks = 0; blocks < 255 && i + 16 <= text.size(); ++blocks, i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
            counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(bytes, lineFeed));
            anyQuote = _mm_or_si128(anyQuote, _mm_cmpeq_epi8(bytes, quotes));
        }
        const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());  // two sums of eight bytes each
        count.lines += size_t(_mm_cvtsi128_si32(sums)) + size_t(_mm_extract_epi16(sums, 4));
    }
    count.quoted = _mm_movemask_epi8(anyQuote) != 0;
#endif
    for (; i < text.size(); ++i) {
        count.lines += text[i] == '\n' ? 1 : 0;
        count.quoted = count.quoted || text[i] == quote;
    }
    return count;
}

// The start of the first line that starts at or after at; npos when none does.
size_t lineStartFrom(std::string_view text, size_t at) {
    if (at == 0) return 0;
    const size_t lineFeed = text.find('\n', at - 1);
    return lineFeed == std::string_view::npos || lineFeed + 1 >= text.size() ? std::string_view::npos : lineFeed + 1;
}

// The start of the last line that is not blank; npos when every line is.
size_t lastLineStart(std::string_view text) {
    size_t end = text.size();
    while (end > 0 && text[end - 1] == '\n') --end;
    if (end == 0) return std::string_view::npos;
    const size_t lineFeed = text.rfind('\n', end - 1);
    return lineFeed == std::string_view::npos ? 0 : lineFeed + 1;
}

// The first line that is not blank and starts at or after at; npos when none does.
size_t cutAt(std::string_view text, size_t at) {
    size_t line = lineStartFrom(text, at);
    while (line != std::string_view::npos && text[line] == '\n') line = lineStartFrom(text, line + 1);
    return line;
}

// The first fields of the line that starts at, up to the delimiter after them.
std::string_view lineKey(std::string_view text, size_t at, size_t fields, char delimiter) {
    size_t end = at;
    for (size_t field = 0; field < fields; ++field) {
        while (end < text.size() && text[end] != delimiter && text[end] != '\n') ++end;
        if (end >= text.size() || text[end] == '\n' || field + 1 == fields) break;
        ++end;
    }
    return text.substr(at, end - at);
}

// A line after from and at or before to whose key differs from that of the
// line before it, found by halving: from's key and to's must differ. The
// change found is the first after from (last: the last before to) unless
// from's key (to's) comes back in between. npos when the line found is blank.
size_t keyChange(std::string_view text, size_t from, size_t to, bool last, size_t fields, char delimiter) {
    const std::string_view kept = lineKey(text, last ? to : from, fields, delimiter);
    for (;;) {
        const size_t middle = lineStartFrom(text, from + 1 + (to - from) / 2);
        if (middle == std::string_view::npos || middle >= to) break;
        const bool same = lineKey(text, middle, fields, delimiter) == kept;
        ((same != last) ? from : to) = middle;
    }
    // Few lines are left between the two: the change among them.
    size_t found = std::string_view::npos;
    std::string_view previous = lineKey(text, from, fields, delimiter);
    for (size_t line = lineStartFrom(text, from + 1); line != std::string_view::npos && line <= to;
         line = lineStartFrom(text, line + 1)) {
        const std::string_view key = lineKey(text, line, fields, delimiter);
        if (key != previous) {
            found = line;
            if (!last) break;
        }
        previous = key;
    }
    return found == std::string_view::npos || text[found] == '\n' ? std::string_view::npos : found;
}

}  // namespace

std::vector<CsvTokenizer::Part> CsvTokenizer::splitUnread(size_t parts, size_t keyFields) const {
    std::vector<Part> runs;
    if (finished_ || ranOut_ || readable_ != text_.size() || parts == 0) return runs;
    const std::string_view unread = text_.substr(position_);
    std::vector<size_t> starts{0};
    const size_t runBytes = unread.size() / parts;
    for (size_t i = 1; i < parts; ++i) {
        const size_t even = std::max(starts.back(), runBytes * i);
        size_t cut = cutAt(unread, even);
        if (cut == std::string_view::npos) break;
        // The nearest line whose key changes is a better cut: the runs'
        // tables then share fewer codes, and merging a code after the runs
        // costs about half as much as reading it in one.
        if (keyFields > 0) {
            const auto keyAt = [&](size_t line) { return lineKey(unread, line, keyFields, dialect_.delimiter); };
            size_t nearest = std::string_view::npos;
            const auto consider = [&](size_t from, size_t to, bool last) {
                if (to == std::string_view::npos || from >= to || keyAt(from) == keyAt(to)) return;
                const size_t line = keyChange(unread, from, to, last, keyFields, dialect_.delimiter);
                if (line == std::string_view::npos) return;
                const auto distance = [&](size_t at) { return at > even ? at - even : even - at; };
                if (nearest == std::string_view::npos || distance(line) < distance(nearest)) nearest = line;
            };
            consider(starts.back(), cut, true);
            consider(cut, lastLineStart(unread), false);
            if (nearest != std::string_view::npos) cut = nearest;
        }
        if (cut <= starts.back()) continue;
        starts.push_back(cut);
    }
    starts.push_back(unread.size());
    for (size_t i = 0; i + 1 < starts.size(); ++i) {
        const std::string_view run = unread.substr(starts[i], starts[i + 1] - starts[i]);
        const LineCount count = countLines(run, dialect_.quote);
        if (count.quoted) return {};
        Part part;
        part.records = *this;
        part.records.text_ = run;
        part.records.readable_ = run.size();
        part.records.position_ = 0;
        part.records.fields_.clear();
        part.lines = count.lines;
        runs.push_back(std::move(part));
    }
    return runs;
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

// Joined fields point into joined_ only once it has stopped growing.
size_t CsvTokenizer::finishRecord() {
    for (const auto& [index, field] : joinedFields_) fields_[index] = std::string_view(joined_.data() + field.joinedAt, field.length);
    return fields_.size();
}

CsvTokenizer::FieldEnd CsvTokenizer::readQuotedField(size_t start, size_t& i) {
    const char* const data = text_.data();
    Field field;
    bool inQuotes = false;
    size_t runStart = start;
    FieldEnd end = FieldEnd::data;
    for (i = start; i < readable_; ++i) {
        const char b = data[i];
        if (b == dialect_.quote) {
            addRun(field, data + runStart, i - runStart);
            inQuotes = !inQuotes;
            runStart = i + 1;
        } else if (!inQuotes && (b == dialect_.delimiter || b == '\n')) {
            end = b == '\n' ? FieldEnd::lineFeed : FieldEnd::delimiter;
            break;
        }
    }
    addRun(field, data + runStart, i - runStart);
    if (field.joined) joinedFields_.emplace_back(fields_.size(), field);
    fields_.emplace_back(field.start, field.length);
    return end;
}

// The data has ended; a last line without a line feed still counts when its
// last field holds something.
size_t CsvTokenizer::endOfData() {
    if (readable_ < text_.size()) ranOut_ = true;
    position_ = readable_;
    if (fields_.back().empty()) {
        fields_.clear();
        finished_ = true;
        return 0;
    }
    return finishRecord();
}

// The first quote, delimiter or line feed from i on, or end: sixteen bytes
// at a time where the processor compares them at once.
size_t CsvTokenizer::nextSpecial(size_t i, size_t end) const {
    const char* const data = text_.data();
#ifdef __SSE2__
    const __m128i quote = _mm_set1_epi8(dialect_.quote);
    const __m128i delimiter = _mm_set1_epi8(dialect_.delimiter);
    const __m128i lineFeed = _mm_set1_epi8('\n');
    for (; i + 16 <= end; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i found = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, delimiter)),
                                           _mm_cmpeq_epi8(bytes, lineFeed));
        if (const int mask = _mm_movemask_epi8(found); mask != 0) return i + size_t(__builtin_ctz(unsigned(mask)));
    }
#endif
    while (i < end && !special_[static_cast<unsigned char>(data[i])]) ++i;
    return i;
}

size_t CsvTokenizer::readRecord() {
    fields_.clear();
    if (finished_) return 0;
    joined_.clear();
    joinedFields_.clear();
    const char* const data = text_.data();
    const char delimiter = dialect_.delimiter;
    size_t i = position_;
    for (;;) {
        // Most fields hold no quote: a view of their bytes.
        const size_t start = i;
        i = nextSpecial(i, readable_);
        FieldEnd end = FieldEnd::data;
        if (i < readable_ && data[i] != dialect_.quote) {
            fields_.emplace_back(data + start, i - start);
            end = data[i] == delimiter ? FieldEnd::delimiter : FieldEnd::lineFeed;
        } else if (i < readable_) {
            end = readQuotedField(start, i);
        } else {
            fields_.emplace_back(data + start, i - start);
        }
        if (end == FieldEnd::data) return endOfData();
        ++i;
        if (end == FieldEnd::lineFeed) {
            position_ = i;
            return finishRecord();
        }
    }
}

}  // namespace casemix
