#include <string_view>

#include "reference/CsvTokenizer.h"
#include "tableformat/Sha256.h"
#include "reference/TableSource.h"

namespace casemix {

namespace {

// Plain text, split in place exactly as deciphered text is.
class PlainTextSource : public CsvTokenizer {
public:
    PlainTextSource(std::string_view text, CsvDialect dialect) { begin(text, text.size(), dialect); }
};

}  // namespace

std::unique_ptr<TableSource> PlainTextTables::open(const std::string& fileName, CsvDialect dialect) {
    const auto file = files.find(fileName);
    if (file == files.end()) return nullptr;
    opened_.push_back(fileName);
    return std::make_unique<PlainTextSource>(file->second, dialect);
}

std::string PlainTextTables::fingerprint() const {
    Sha256 digest;
    for (const std::string& name : opened_) {
        const auto file = files.find(name);
        if (file != files.end()) digest.add(file->second);
    }
    return digest.hex();
}

}  // namespace casemix
