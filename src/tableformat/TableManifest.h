#pragma once
// The seal of a table set: manifest.json beside the seven files, giving
// each file's size and the SHA-256 of its enciphered bytes, each table's
// row count, the set's fingerprint and when it was sealed. A set with a
// manifest opens only when every file matches it. The manifest carries a
// digest of its own values, so a change to it is caught too (a checksum
// against damage, not a signature: whoever may write the folder may reseal it).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tableformat/TableFileNames.h"

namespace casemix {

constexpr const char* kManifestFileName = "manifest.json";

// What a manifest says one file must be.
struct FileSeal {
    uint64_t bytes = 0;
    std::string sha256;  // of the enciphered bytes, 64 lower-case hex digits
};

struct ManifestEntry {
    std::string file;  // "Lists.csv.enc"
    FileSeal seal;
    int64_t rows = 0;  // rows the table loaded when it was sealed
};

struct TableManifest {
    std::string created;      // UTC, "2024-05-01T12:00:00Z"
    std::string fingerprint;  // of the deciphered texts (Sha256.h)
    std::vector<ManifestEntry> files;  // the seven files in their fixed order

    const ManifestEntry* find(std::string_view file) const;
};

// The manifest as JSON text, ending in a line feed.
std::string writeManifest(const TableManifest& manifest);

// Parses manifest text: an empty text on success, otherwise why (a form
// that is not the manifest's, a file missing or repeated, a digest of the
// values that does not match).
std::string readManifest(std::string_view text, TableManifest& manifest);

// The manifest of folder (which ends with a separator), when there is one.
struct ManifestLookup {
    bool present = false;
    std::string failure;  // why a manifest that is present cannot be used, naming it
    TableManifest manifest;
};
ManifestLookup findManifest(const std::string& folder);

// The current time in the manifest's form.
std::string manifestTimeNow();

}  // namespace casemix
