#pragma once
// Measuring a set of enciphered tables for its manifest.

#include <string>
#include <string_view>

#include "tableformat/TableManifest.h"

namespace casemix {

// Measures the seven files of folder (which ends with a separator) for a
// manifest: each file's size and SHA-256, and the fingerprint of their
// deciphered texts, which must be text; the rows and the time are left to
// the caller. An empty text on success, otherwise why, naming the file.
std::string measureTableSet(const std::string& folder, std::string_view passPhrase, TableManifest& manifest);

}  // namespace casemix
