#include "cli/JsonLinesSource.h"

#include <cstring>
#include <string>
#include <string_view>

namespace casemix::cli {

namespace {

bool isBlank(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

}  // namespace

bool JsonLinesSource::next(GroupingWork& work) {
    std::string_view line;
    const LineReader::Outcome outcome = reader_.next(line);
    if (outcome == LineReader::Outcome::end || outcome == LineReader::Outcome::failed) return false;
    work.line = reader_.lineNumber();
    work.key = std::to_string(work.line);
    work.records = 1;
    work.inputEnd = reader_.offset();
    work.request.clear();
    work.fault.clear();
    work.faultDetail.clear();
    if (outcome == LineReader::Outcome::tooLong) {
        work.fault = "over the line limit";
        work.faultDetail = std::to_string(reader_.lineLength()) + " bytes, the limit is " +
                           std::to_string(reader_.maxLine()) + " (--max-line)";
        return true;
    }
    static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (work.line == 1 && line.substr(0, kByteOrderMark.size()) == kByteOrderMark) line.remove_prefix(kByteOrderMark.size());
    if (isBlank(line)) {
        work.fault = "blank line";
        return true;
    }
    size_t badByte = 0;
    if (!decodeLine(line, encoding_, work.request, &badByte)) {
        work.fault = "not valid UTF-8";
        work.faultDetail = "byte " + std::to_string(badByte + 1) + " (for Latin-1 input, --encoding latin1)";
    }
    return true;
}

std::string JsonLinesSource::failure() const {
    if (reader_.error() == 0) return "";
    return std::string("reading the input failed after line ") + std::to_string(reader_.lineNumber()) + ": " +
           std::strerror(reader_.error());
}

}  // namespace casemix::cli
