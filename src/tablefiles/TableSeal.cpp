#include "tablefiles/TableSeal.h"

#include "tablefiles/TableCipher.h"
#include "tableformat/Sha256.h"
#include "tableformat/TableFile.h"
#include "tableformat/TableFileNames.h"

namespace casemix {

std::string measureTableSet(const std::string& folder, std::string_view passPhrase, TableManifest& manifest) {
    manifest.files.clear();
    const TableSizeLimit limit = TableSizeLimit::fromEnvironment();
    if (!limit.failure.empty()) return limit.failure;
    Sha256 fingerprint;
    for (const char* name : kTableFileNames) {
        const std::string path = folder + name;
        TableFile file;
        std::string cipherText, plainText;
        if (std::string failure = file.open(path, limit.bytes); !failure.empty()) return failure;
        if (std::string failure = file.readAll(cipherText); !failure.empty()) return path + ": " + failure;
        if (cipherText.size() % 8 != 0)
            return notWholeCipherBlocks(path, cipherText.size());
        if (!decipherTableText(cipherText, passPhrase, plainText)) return "no pass phrase to decipher " + path + " with";
        if (std::string problem = decipheredTextProblem(plainText, path); !problem.empty()) return problem;
        fingerprint.add(plainText);
        manifest.files.push_back(ManifestEntry{name, FileSeal{cipherText.size(), Sha256::of(cipherText)}, 0});
    }
    manifest.fingerprint = fingerprint.hex();
    return {};
}

}  // namespace casemix
