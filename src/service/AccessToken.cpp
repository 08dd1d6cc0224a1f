#include "service/AccessToken.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace casemix::service {

namespace {

constexpr size_t kLongestFile = 4096;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::optional<AccessToken> AccessToken::load(const std::string& file, std::string& reason) {
    // O_NONBLOCK: a FIFO named as the token file would otherwise hold the
    // service's start until something writes to it; it is then refused below.
    const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        reason = "cannot read the token file " + file + ": " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        reason = "the token file " + file + " is not a regular file";
        return std::nullopt;
    }
    // Like the tables' settings file: owner and group only.
    if ((status.st_mode & (S_IROTH | S_IWOTH)) != 0) {
        reason = "the token file " + file + " can be read or written by other users; run chmod o-rw on it";
        return std::nullopt;
    }
    std::string text(kLongestFile + 1, '\0');
    size_t length = 0;
    for (;;) {
        const ssize_t got = ::read(fd.get(), text.data() + length, text.size() - length);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            reason = "cannot read the token file " + file + ": " + std::strerror(errno);
            return std::nullopt;
        }
        if (got == 0) break;
        length += static_cast<size_t>(got);
        if (length > kLongestFile) {
            reason = "the token file " + file + " is longer than " + std::to_string(kLongestFile) + " bytes";
            return std::nullopt;
        }
    }
    text.resize(length);
    size_t first = 0;
    while (first < text.size() && isSpace(text[first])) ++first;
    size_t end = text.size();
    while (end > first && isSpace(text[end - 1])) --end;
    std::string token = text.substr(first, end - first);
    if (token.empty()) {
        reason = "the token file " + file + " is empty; write a long random token into it";
        return std::nullopt;
    }
    for (const char c : token) {
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) {
            reason = "the token in " + file + " holds white space or control characters";
            return std::nullopt;
        }
    }
    return AccessToken(std::move(token));
}

bool AccessToken::admits(std::string_view authorization) const {
    constexpr std::string_view kScheme = "bearer";
    if (authorization.size() <= kScheme.size()) return false;
    for (size_t i = 0; i < kScheme.size(); ++i) {
        const char c = authorization[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kScheme[i]) return false;
    }
    std::string_view presented = authorization.substr(kScheme.size());
    if (presented.empty() || presented.front() != ' ') return false;
    while (!presented.empty() && presented.front() == ' ') presented.remove_prefix(1);
    while (!presented.empty() && presented.back() == ' ') presented.remove_suffix(1);
    // Every byte of the presented text is compared, whatever differed before.
    unsigned difference = presented.size() == token_.size() ? 0u : 1u;
    for (size_t i = 0; i < presented.size(); ++i) {
        difference |= static_cast<unsigned char>(presented[i]) ^ static_cast<unsigned char>(token_[i % token_.size()]);
    }
    return difference == 0;
}

}  // namespace casemix::service
