#pragma once
// One JSON request a line. Every line is a request, blank or malformed ones
// too: the plug-in answers those with "{}", which keeps the output aligned.

#include <cstdio>

#include "cli/RequestSource.h"

namespace casemix::cli {

class JsonLinesSource : public RequestSource {
public:
    explicit JsonLinesSource(FILE* input) : input_(input) {}
    JsonLinesSource(const JsonLinesSource&) = delete;
    JsonLinesSource& operator=(const JsonLinesSource&) = delete;
    ~JsonLinesSource() override;

    bool next(GroupingWork& work) override;

private:
    FILE* input_;
    char* line_ = nullptr;
    size_t capacity_ = 0;
    int64_t lineNumber_ = 0;
};

}  // namespace casemix::cli
