#pragma once
// The settings files of casemix: "key = value" lines read from a small,
// regular file that only its owner (and group) may change. Used by the
// library for the table pass phrase and by the casemix program for the
// tables folder; holds nothing of the grouping engine.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace casemix::settings {

// A settings file larger than this is refused: a real one holds a few lines.
inline constexpr size_t kMaxSettingsFileBytes = 64 * 1024;

// What reading one settings file came to.
struct SettingsFile {
    enum class State {
        Read,     // the file was read; values holds its settings
        Absent,   // nothing to read here (missing or not readable); the next place is looked at
        Refused,  // the file is there but unsafe or unusable; looking stops here
    };
    State state = State::Absent;
    std::string path;
    // Absent or Refused: why, naming the path ("/etc/casemix/casemix.conf does not exist").
    std::string reason;
    // Read: other users than the owner and the group may read the file.
    bool readableByOthers = false;
    // Read: every "key = value" line in file order, keys and values trimmed.
    std::vector<std::pair<std::string, std::string>> values;

    // The value of the first line with this key (exact case); none when the
    // key is missing or its first value is empty.
    std::optional<std::string> value(std::string_view key) const;
};

// Reads path without ever blocking: a folder, FIFO or device is refused as
// "not a regular file", as is a file over kMaxSettingsFileBytes or one that
// others may write. Lines starting with "#" are comments; a UTF-8 byte order
// mark at the start is skipped. Never throws.
SettingsFile readSettingsFile(const std::string& path);

// The warning to show for a file that others may read ("" when none is due).
std::string readableByOthersWarning(const SettingsFile& file);

}  // namespace casemix::settings
