#include "tableformat/TableFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace casemix {

TableSizeLimit TableSizeLimit::fromEnvironment() {
    TableSizeLimit limit;
    const char* text = std::getenv("CASEMIX_MAX_TABLE_BYTES");
    if (text == nullptr || *text == '\0') return limit;
    const char* end = text + std::strlen(text);
    uint64_t bytes = 0;
    const auto [stop, error] = std::from_chars(text, end, bytes);
    if (error != std::errc() || stop != end || bytes == 0)
        limit.failure = "CASEMIX_MAX_TABLE_BYTES is not a whole number of bytes";
    else
        limit.bytes = bytes;
    return limit;
}

std::string describeBytes(uint64_t bytes) {
    if (bytes >= (uint64_t(1) << 20) && bytes % (uint64_t(1) << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (uint64_t(1) << 20)) return std::to_string(bytes) + " bytes (" + std::to_string(bytes >> 20) + " MiB)";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string TableFile::open(const std::string& path, uint64_t maxBytes) {
    close();
    error_ = false;
    // Without O_NONBLOCK opening a FIFO would wait for a writer.
    descriptor_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor_ < 0) return "cannot open " + path + ": " + std::strerror(errno);
    struct stat status {};
    if (fstat(descriptor_, &status) != 0) {
        const std::string reason = "cannot open " + path + ": " + std::strerror(errno);
        close();
        return reason;
    }
    if (!S_ISREG(status.st_mode)) {
        close();
        return path + ": not a regular file";
    }
    if (uint64_t(status.st_size) > maxBytes) {
        close();
        return path + ": " + describeBytes(uint64_t(status.st_size)) + ", over the limit of " +
               describeBytes(maxBytes) + " for a table file (CASEMIX_MAX_TABLE_BYTES raises it)";
    }
    size_ = uint64_t(status.st_size);
    return {};
}

void TableFile::close() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
    size_ = 0;
}

size_t TableFile::read(char* data, size_t count) {
    size_t done = 0;
    while (descriptor_ >= 0 && done < count) {
        const ssize_t got = ::read(descriptor_, data + done, count - done);
        if (got > 0) {
            done += size_t(got);
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            error_ = true;
            break;
        }
    }
    return done;
}

bool TableFile::rewind() { return descriptor_ >= 0 && lseek(descriptor_, 0, SEEK_SET) == 0; }

std::string TableFile::readAll(std::string& content) {
    content.clear();
    content.resize(size_);
    return readAll(content.data());
}

std::string TableFile::readAll(char* content) {
    if (!rewind()) return "cannot be read";
    const size_t got = read(content, size_);
    if (error_) return std::string("cannot be read: ") + std::strerror(errno);
    // A file that grew or shrank while it was read is not the file measured.
    char extra;
    if (got != size_ || read(&extra, 1) != 0) return "changed while it was read";
    return {};
}

}  // namespace casemix
