#include <cstring>
#include <string_view>

#include "reference/CsvTokenizer.h"
#include "tableformat/Sha256.h"
#include "reference/TableSource.h"

namespace casemix {

namespace {

// Plain text handed to the tokenizer in the same chunks as deciphered text.
class PlainTextSource : public CsvTokenizer {
public:
    PlainTextSource(std::string_view text, CsvDialect dialect) : remaining_(text) { begin(dialect); }

protected:
    int32_t fillChunk(char* chunk) override {
        const size_t count = remaining_.size() < size_t(kChunkSize) ? remaining_.size() : size_t(kChunkSize);
        std::memcpy(chunk, remaining_.data(), count);
        remaining_.remove_prefix(count);
        return static_cast<int32_t>(count);
    }

private:
    std::string_view remaining_;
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
