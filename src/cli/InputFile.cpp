#include "cli/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace casemix::cli {

InputFile::~InputFile() {
    if (owned_ && fd_ >= 0) ::close(fd_);
}

bool InputFile::open(const std::string& name) {
    const bool standardInput = name == "-";
    name_ = standardInput ? "standard input" : name;
    if (standardInput) {
        if (::fcntl(STDIN_FILENO, F_GETFD) < 0) {
            reason_ = "standard input is closed; give a file of requests, or - with the requests on standard input";
            return false;
        }
        fd_ = STDIN_FILENO;
    } else {
        fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) {
            reason_ = "cannot open " + name + ": " + std::strerror(errno);
            return false;
        }
        owned_ = true;
    }
    struct stat status {};
    if (::fstat(fd_, &status) != 0) {
        reason_ = "cannot read " + name_ + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISDIR(status.st_mode)) {
        reason_ = name_ + " is a folder, not a file of requests";
        return false;
    }
    if (S_ISREG(status.st_mode)) size_ = static_cast<uint64_t>(status.st_size);
    interactive_ = S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) || S_ISCHR(status.st_mode);
    return true;
}

}  // namespace casemix::cli
