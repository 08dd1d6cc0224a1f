#include "cli/JsonLinesSource.h"

#include <sys/types.h>

#include <cstdlib>
#include <string>


namespace casemix::cli {

JsonLinesSource::~JsonLinesSource() { std::free(line_); }

bool JsonLinesSource::next(GroupingWork& work) {
    const ssize_t length = getline(&line_, &capacity_, input_);
    if (length < 0) return false;
    ++lineNumber_;
    const size_t end = length > 0 && line_[length - 1] == '\n' ? static_cast<size_t>(length) - 1 : static_cast<size_t>(length);
    work.request.assign(line_, end);
    work.key = std::to_string(lineNumber_);
    work.records = 1;
    return true;
}

}  // namespace casemix::cli
