#pragma once
// One JSON request a line. Every line gets an answer, so the output stays
// aligned with the input: a line that cannot be a request (blank, longer
// than the limit, not valid UTF-8) is answered "{}" without grouping and
// carries its fault; a byte order mark before the first line is skipped.

#include "cli/LineReader.h"
#include "cli/RequestSource.h"
#include "cli/TextEncoding.h"

namespace casemix::cli {

class JsonLinesSource : public RequestSource {
public:
    JsonLinesSource(LineReader& reader, InputEncoding encoding) : reader_(reader), encoding_(encoding) {}

    bool next(GroupingWork& work) override;
    bool requestWaiting() const override { return reader_.lineWaiting(); }
    std::string failure() const override;

private:
    LineReader& reader_;
    InputEncoding encoding_;
};

}  // namespace casemix::cli
