#pragma once
// A table set as its maintainers see it: the seven table files of one
// folder, deciphered into plain text, and the fingerprint that names the
// set. Nothing here loads or checks the tables the way grouping does.

#include <array>
#include <string>
#include <string_view>

#include "tableformat/TableFileNames.h"

namespace casemix::cli {

inline constexpr size_t kTableCount = std::size(kTableFileNames);

struct TableSetText {
    std::string folder;                 // as given
    std::array<std::string, kTableCount> texts;  // deciphered, padding included, in kTableFileNames order
};

// Reads and deciphers every table file of the folder. False with
// the reason (naming the file) when one cannot be read or deciphered; the
// pass phrase never appears in it.
bool readTableSet(const std::string& folder, std::string_view passPhrase, TableSetText& set, std::string& reason);

// SHA-256 over the seven deciphered texts in the fixed order, as 64
// lower-case hexadecimal digits: the fingerprint the library reports for
// the same folder.
std::string tableSetFingerprint(const TableSetText& set);

}  // namespace casemix::cli
