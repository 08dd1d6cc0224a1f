#include "reference/EncipheredTableFiles.h"

#include "reference/EncipheredTableReader.h"

namespace casemix {

EncipheredTableFiles::EncipheredTableFiles(std::string folderPath, std::string passPhrase)
    : folderPath_(std::move(folderPath)),
      passPhrase_(std::move(passPhrase)),
      limit_(TableSizeLimit::fromEnvironment()),
      manifest_(findManifest(folderPath_)) {}

std::unique_ptr<TableSource> EncipheredTableFiles::open(const std::string& fileName, CsvDialect dialect) {
    std::string& failure = failures_[fileName];
    failure = limit_.failure.empty() ? manifest_.failure : limit_.failure;
    if (!failure.empty()) return nullptr;
    EncipheredTableReader::Options options;
    options.maxBytes = limit_.bytes;
    if (manifest_.present) {
        const ManifestEntry* entry = manifest_.manifest.find(fileName);
        if (entry == nullptr) {
            failure = location(fileName) + ": not listed in " + folderPath_ + kManifestFileName;
            return nullptr;
        }
        options.seal = &entry->seal;
    }
    auto reader = std::make_unique<EncipheredTableReader>();
    reader->digestInto(&digest_);  // before opening, which reads the first chunk
    if (TableOpenStatus status = reader->openTable(location(fileName), passPhrase_, dialect, options); !status) {
        failure = status.failure;
        reader->closeTable();
        return nullptr;
    }
    return reader;
}

std::string EncipheredTableFiles::openFailure(const std::string& fileName) const {
    const auto found = failures_.find(fileName);
    return found == failures_.end() || found->second.empty() ? TableOpener::openFailure(fileName) : found->second;
}

}  // namespace casemix
