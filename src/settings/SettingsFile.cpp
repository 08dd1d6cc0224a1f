#include "settings/SettingsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace casemix::settings {

namespace {

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

void parseLines(std::string_view text, SettingsFile& file) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#') continue;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        file.values.emplace_back(trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1)));
    }
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

SettingsFile finished(SettingsFile file, SettingsFile::State state, std::string reason) {
    file.state = state;
    file.reason = file.path + " " + std::move(reason);
    return file;
}

}  // namespace

std::optional<std::string> SettingsFile::value(std::string_view key) const {
    for (const auto& [name, text] : values) {
        if (name != key) continue;
        if (text.empty()) return std::nullopt;
        return text;
    }
    return std::nullopt;
}

SettingsFile readSettingsFile(const std::string& path) {
    SettingsFile file;
    file.path = path;
    try {
        // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
        const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (fd.get() < 0) {
            const int error = errno;
            if (error == ENOENT || error == ENOTDIR) return finished(file, SettingsFile::State::Absent, "does not exist");
            return finished(file, SettingsFile::State::Absent, std::string("cannot be read: ") + std::strerror(error));
        }
        struct stat status {};
        if (::fstat(fd.get(), &status) != 0)
            return finished(file, SettingsFile::State::Absent, std::string("cannot be read: ") + std::strerror(errno));
        if (!S_ISREG(status.st_mode)) return finished(file, SettingsFile::State::Refused, "is not a regular file");
        if ((status.st_mode & S_IWOTH) != 0)
            return finished(file, SettingsFile::State::Refused,
                            "can be written by any user, so it is not used: make it mode 0640 (chmod o-w)");
        if (status.st_size > off_t(kMaxSettingsFileBytes))
            return finished(file, SettingsFile::State::Refused,
                            "is larger than " + std::to_string(kMaxSettingsFileBytes) + " bytes, so it is not a settings file");
        // The size is read again as the file is read: it may have grown since.
        std::string text(kMaxSettingsFileBytes + 1, '\0');
        size_t length = 0;
        while (length < text.size()) {
            const ssize_t count = ::read(fd.get(), text.data() + length, text.size() - length);
            if (count < 0 && errno == EINTR) continue;
            if (count < 0)
                return finished(file, SettingsFile::State::Absent, std::string("cannot be read: ") + std::strerror(errno));
            if (count == 0) break;
            length += size_t(count);
        }
        if (length > kMaxSettingsFileBytes)
            return finished(file, SettingsFile::State::Refused,
                            "is larger than " + std::to_string(kMaxSettingsFileBytes) + " bytes, so it is not a settings file");
        parseLines(std::string_view(text.data(), length), file);
        file.readableByOthers = (status.st_mode & S_IROTH) != 0;
        file.state = SettingsFile::State::Read;
        return file;
    } catch (...) {
        // Only memory can run out here.
        file.values.clear();
        return finished(std::move(file), SettingsFile::State::Refused, "could not be read: out of memory");
    }
}

std::string readableByOthersWarning(const SettingsFile& file) {
    if (file.state != SettingsFile::State::Read || !file.readableByOthers) return {};
    return "settings file " + file.path +
           " can be read by any user, and it may hold the table pass phrase: make it mode 0640 (chmod o-r)";
}

}  // namespace casemix::settings
