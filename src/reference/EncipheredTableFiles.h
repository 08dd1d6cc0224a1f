#pragma once
// Opens the enciphered table files of one folder with one pass phrase.
// When the folder holds a manifest, every file must match it before it is
// read; a manifest that cannot be read or does not check out refuses every file.

#include <map>
#include <string>

#include "tableformat/Sha256.h"
#include "tableformat/TableFile.h"
#include "tableformat/TableManifest.h"
#include "reference/TableSource.h"

namespace casemix {

class EncipheredTableFiles : public TableOpener {
public:
    // The file name is appended to the folder as it stands: the folder must
    // end with a path separator. Reads the manifest and the size limit.
    EncipheredTableFiles(std::string folderPath, std::string passPhrase);

    std::unique_ptr<TableSource> open(const std::string& fileName, CsvDialect dialect) override;
    std::string location(const std::string& fileName) const override { return folderPath_ + fileName; }
    std::string openFailure(const std::string& fileName) const override;
    bool requiresRows() const override { return true; }

    // Whether the folder holds a manifest (which every open then checks).
    bool sealed() const { return manifest_.present; }
    const TableManifest& manifest() const { return manifest_.manifest; }
    void startSet() override { digest_.reset(); }
    std::string fingerprint() const override { return digest_.hex(); }

private:
    std::string folderPath_;
    std::string passPhrase_;
    TableSizeLimit limit_;
    ManifestLookup manifest_;
    std::map<std::string, std::string> failures_;  // of the last open of each file
    Sha256 digest_;  // of every byte deciphered, file after file
};

}  // namespace casemix
