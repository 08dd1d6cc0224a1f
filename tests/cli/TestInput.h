#pragma once
// An input for the host's readers in the tests: a text as a regular file,
// or as a pipe that a thread writes in small pieces (closed at the end).

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>

namespace casemix::testing {

class TestInput {
public:
    TestInput(const std::string& text, bool pipe, size_t piece = 777) {
        if (!pipe) {
            file_ = std::tmpfile();
            std::fwrite(text.data(), 1, text.size(), file_);
            std::fflush(file_);
            std::rewind(file_);
            fd_ = fileno(file_);
            return;
        }
        int ends[2];
        if (::pipe(ends) != 0) return;
        fd_ = ends[0];
        writer_ = std::thread([text, piece, out = ends[1]] {
            for (size_t at = 0; at < text.size();) {
                const ssize_t put = ::write(out, text.data() + at, std::min(piece, text.size() - at));
                if (put <= 0) break;
                at += static_cast<size_t>(put);
            }
            ::close(out);
        });
    }
    ~TestInput() {
        if (writer_.joinable()) writer_.join();
        if (file_ != nullptr) std::fclose(file_);
        else if (fd_ >= 0) ::close(fd_);
    }
    int fd() const { return fd_; }

private:
    FILE* file_ = nullptr;
    int fd_ = -1;
    std::thread writer_;
};

}  // namespace casemix::testing
