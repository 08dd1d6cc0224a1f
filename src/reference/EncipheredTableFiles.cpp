#include "reference/EncipheredTableFiles.h"

#include <iterator>

#include "reference/EncipheredTableReader.h"

namespace casemix {

namespace {

// The file's place in the fixed order, or -1.
int tableIndex(const std::string& fileName) {
    for (size_t i = 0; i < std::size(kTableFileNames); ++i)
        if (fileName == kTableFileNames[i]) return int(i);
    return -1;
}

}  // namespace

EncipheredTableFiles::EncipheredTableFiles(std::string folderPath, std::string passPhrase)
    : folderPath_(std::move(folderPath)),
      passPhrase_(std::move(passPhrase)),
      limit_(TableSizeLimit::fromEnvironment()),
      manifest_(findManifest(folderPath_)) {}

std::string EncipheredTableFiles::refusal(const std::string& fileName) const {
    if (!limit_.failure.empty()) return limit_.failure;
    if (!manifest_.failure.empty()) return manifest_.failure;
    if (manifest_.present && manifest_.manifest.find(fileName) == nullptr)
        return location(fileName) + ": not listed in " + folderPath_ + kManifestFileName;
    return {};
}

DecipherOptions EncipheredTableFiles::optionsFor(const std::string& fileName) const {
    DecipherOptions options;
    options.maxBytes = limit_.bytes;
    if (manifest_.present) options.seal = &manifest_.manifest.find(fileName)->seal;
    return options;
}

void EncipheredTableFiles::startSet() {
    prefetcher_.reset();
    std::vector<TablePrefetcher::File> files;
    for (const char* name : kTableFileNames) {
        if (refusal(name).empty())
            files.emplace_back(std::make_pair(location(name), optionsFor(name)));
        else
            files.emplace_back(std::nullopt);
    }
    prefetcher_ = std::make_unique<TablePrefetcher>(std::move(files), passPhrase_);
}

std::unique_ptr<TableSource> EncipheredTableFiles::open(const std::string& fileName, CsvDialect dialect) {
    std::string& failure = failures_[fileName];
    failure = refusal(fileName);
    if (!failure.empty()) return nullptr;
    auto reader = std::make_unique<EncipheredTableReader>();
    const int index = tableIndex(fileName);
    if (index >= 0 && !prefetcher_) startSet();
    // A file taken once already is read again on its own.
    std::shared_ptr<const DecipheredTable> table = index >= 0 ? prefetcher_->take(size_t(index)) : nullptr;
    TableOpenStatus status = table ? reader->openTable(std::move(table), dialect)
                                   : reader->openTable(location(fileName), passPhrase_, dialect, optionsFor(fileName));
    if (!status) {
        failure = status.failure;
        return nullptr;
    }
    return reader;
}

std::string EncipheredTableFiles::openFailure(const std::string& fileName) const {
    const auto found = failures_.find(fileName);
    return found == failures_.end() || found->second.empty() ? TableOpener::openFailure(fileName) : found->second;
}

std::string EncipheredTableFiles::fingerprint() const { return prefetcher_ ? prefetcher_->fingerprint() : std::string(); }

}  // namespace casemix
