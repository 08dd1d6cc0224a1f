#pragma once
// The project's demonstration tables, read as plain CSV from the source
// tree, for tests that prepare the real modes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "reference/ReferenceDatabase.h"
#include "reference/TableSource.h"

namespace casemix::testing {

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline PlainTextTables demoTables() {
    PlainTextTables tables;
    const std::filesystem::path folder = std::filesystem::path(CASEMIX_SOURCE_DIR) / "data" / "demo";
    for (const char* fileName : ReferenceDatabase::kFileNames) {
        const std::string enciphered = fileName;
        const std::string plain = enciphered.substr(0, enciphered.size() - std::string(".enc").size());
        tables.files[enciphered] = readFile(folder / plain);
    }
    return tables;
}

// Every request line of the example files, for tests that group real requests.
inline std::vector<std::string> exampleRequests() {
    std::vector<std::string> requests;
    const std::filesystem::path folder = std::filesystem::path(CASEMIX_SOURCE_DIR) / "examples";
    if (!std::filesystem::is_directory(folder)) return requests;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (!name.ends_with(".jsonl") || name.ends_with(".expected.jsonl")) continue;
        std::ifstream file(entry.path());
        for (std::string line; std::getline(file, line);)
            if (!line.empty()) requests.push_back(line);
    }
    return requests;
}

}  // namespace casemix::testing
