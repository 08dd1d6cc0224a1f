#pragma once
// Opens the enciphered table files of one folder with one pass phrase.

#include <string>

#include "tableformat/Sha256.h"
#include "reference/TableSource.h"

namespace casemix {

class EncipheredTableFiles : public TableOpener {
public:
    // The file name is appended to the folder as it stands: the folder must
    // end with a path separator.
    EncipheredTableFiles(std::string folderPath, std::string passPhrase)
        : folderPath_(std::move(folderPath)), passPhrase_(std::move(passPhrase)) {}

    std::unique_ptr<TableSource> open(const std::string& fileName, CsvDialect dialect) override;
    std::string location(const std::string& fileName) const override { return folderPath_ + fileName; }
    void startSet() override { digest_.reset(); }
    std::string fingerprint() const override { return digest_.hex(); }

private:
    std::string folderPath_;
    std::string passPhrase_;
    Sha256 digest_;  // of every byte deciphered, file after file
};

}  // namespace casemix
