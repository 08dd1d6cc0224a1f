#pragma once
// The input of casemix group: a named file or standard input, checked before
// anything is read, so that a folder, a file that cannot be read or a closed
// standard input is an error with its reason rather than an empty run.

#include <cstdint>
#include <string>

namespace casemix::cli {

class InputFile {
public:
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // Opens name ("-" for standard input); false with reason() when it
    // cannot be read.
    bool open(const std::string& name);
    const std::string& reason() const { return reason_; }

    int fd() const { return fd_; }
    // The length of a regular file; 0 for a pipe, socket or terminal.
    uint64_t size() const { return size_; }
    // A pipe, socket or terminal: a program may be waiting for each answer.
    bool interactive() const { return interactive_; }
    // The input as messages name it.
    const std::string& name() const { return name_; }

private:
    int fd_ = -1;
    bool owned_ = false;
    uint64_t size_ = 0;
    bool interactive_ = false;
    std::string name_;
    std::string reason_;
};

}  // namespace casemix::cli
