#pragma once
// Opens the enciphered table files of one folder with one pass phrase.
// When the folder holds a manifest, every file must match it before it is
// read; a manifest that cannot be read or does not check out refuses every
// file. The seven files of the set are deciphered ahead of the loader on a
// few threads (TablePrefetcher.h) from the start of a set on.

#include <map>
#include <memory>
#include <string>

#include "reference/TablePrefetcher.h"
#include "reference/TableSource.h"
#include "tableformat/TableFile.h"
#include "tableformat/TableManifest.h"

namespace casemix {

class EncipheredTableFiles : public TableOpener {
public:
    // The file name is appended to the folder as it stands: the folder must
    // end with a path separator. Reads the manifest and the size limit.
    EncipheredTableFiles(std::string folderPath, std::string passPhrase);

    // The seven files are opened in their fixed order; any other name is
    // read on its own.
    std::unique_ptr<TableSource> open(const std::string& fileName, CsvDialect dialect) override;
    std::string location(const std::string& fileName) const override { return folderPath_ + fileName; }
    std::string openFailure(const std::string& fileName) const override;
    bool requiresRows() const override { return true; }

    // Whether the folder holds a manifest (which every open then checks).
    bool sealed() const { return manifest_.present; }
    const TableManifest& manifest() const { return manifest_.manifest; }
    // Starts deciphering the seven files.
    void startSet() override;
    // Of the seven files, once they are all deciphered.
    std::string fingerprint() const override;

private:
    // Why fileName is refused before it is read, or "".
    std::string refusal(const std::string& fileName) const;
    DecipherOptions optionsFor(const std::string& fileName) const;

    std::string folderPath_;
    std::string passPhrase_;
    TableSizeLimit limit_;
    ManifestLookup manifest_;
    std::map<std::string, std::string> failures_;  // of the last open of each file
    // Declared last: its threads read the seals above.
    std::unique_ptr<TablePrefetcher> prefetcher_;
};

}  // namespace casemix
