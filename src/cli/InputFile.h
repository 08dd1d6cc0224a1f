#pragma once
// An input file of a command, or standard input for "-".

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace casemix::cli {

struct InputFileCloser {
    void operator()(FILE* file) const {
        if (file != nullptr && file != stdin) std::fclose(file);
    }
};
using InputFileHandle = std::unique_ptr<FILE, InputFileCloser>;

// Null after saying on stderr why the file cannot be opened.
inline InputFileHandle openInputFile(const std::string& name) {
    InputFileHandle file(name == "-" ? stdin : std::fopen(name.c_str(), "rb"));
    if (!file) std::fprintf(stderr, "casemix: cannot open %s: %s\n", name.c_str(), std::strerror(errno));
    return file;
}

}  // namespace casemix::cli
