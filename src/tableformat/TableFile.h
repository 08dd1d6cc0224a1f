#pragma once
// One file of a table set opened for reading as raw bytes: only a regular
// file, opened without blocking (a FIFO or a device is refused before any
// read could wait or run on for ever), and no larger than a limit.

#include <cstdint>
#include <string>

namespace casemix {

// 256 MiB: well above any real table.
constexpr uint64_t kDefaultMaxTableBytes = uint64_t(256) << 20;

// The limit in force: CASEMIX_MAX_TABLE_BYTES when it is set (a whole
// number of bytes), else the default; failure says why a value set could
// not be used.
struct TableSizeLimit {
    uint64_t bytes = kDefaultMaxTableBytes;
    std::string failure;  // why the variable could not be used
    static TableSizeLimit fromEnvironment();
};

class TableFile {
public:
    TableFile() = default;
    ~TableFile() { close(); }
    TableFile(const TableFile&) = delete;
    TableFile& operator=(const TableFile&) = delete;

    // Opens path read-only; an empty text on success, otherwise why, naming
    // the path ("<path>: not a regular file", "cannot open <path>: No such
    // file or directory", "<path>: 300 MiB, over the limit ...").
    std::string open(const std::string& path, uint64_t maxBytes);
    void close();

    uint64_t size() const { return size_; }
    // Up to count bytes at the current offset; 0 at the end of the file or
    // after a read error (error() then says so).
    size_t read(char* data, size_t count);
    bool error() const { return error_; }
    // Back to the first byte.
    bool rewind();
    // The whole file from its start, for files small enough to hold at
    // once; an empty text on success, otherwise why (without the path).
    std::string readAll(std::string& content);
    // The same into content, which holds size() bytes.
    std::string readAll(char* content);

private:
    int descriptor_ = -1;
    uint64_t size_ = 0;
    bool error_ = false;
};

// A byte count for a message: "300 MiB" or "700 bytes".
std::string describeBytes(uint64_t bytes);

// Why a file of bytes bytes cannot be enciphered table text, naming it.
inline std::string notWholeCipherBlocks(const std::string& path, uint64_t bytes) {
    return path + ": truncated: its " + describeBytes(bytes) + " are not a whole number of 8-byte cipher blocks";
}

}  // namespace casemix
