// Fuzzes table loading and grouping over damaged tables: the demonstration
// set with one file replaced by the input, then a few requests of every mode.
// The input's first byte picks the file; the second says whether the set is
// enciphered into a folder and opened as delivered (the reader, its checks
// and the seal) or loaded from plain text; the rest is the file's plain text.
// Besides the sanitizers it checks that a preparation reports a reason
// exactly when it fails and that every response is a JSON object.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "plugin/Processor.h"
#include "reference/ReferenceDatabase.h"
#include "reference/TableSource.h"
#include "tablefiles/TableCipher.h"

namespace {

const std::string kPassPhrase = "FZ_0014tablesxy";

struct Fixture {
    std::vector<std::string> demoTexts;  // in the fixed file order
    std::vector<std::string> requests;   // a few of every mode
    std::string folder;                  // for enciphered sets, with its separator
};

Fixture* fixture = nullptr;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "table_fuzzer: %s\n%s\n", what, detail.c_str());
    std::abort();
}

void checkResponses(casemix::Processor& processor) {
    std::vector<char> buffer(64 * 1024);
    for (const std::string& request : fixture->requests) {
        const uint32_t count =
            processor.Process(0, request.c_str(), buffer.data(), static_cast<uint32_t>(buffer.size()));
        if (count == 0 || count > buffer.size()) fail("the count does not follow the buffer contract", request);
        rapidjson::Document parsed;
        parsed.Parse(buffer.data());
        if (parsed.HasParseError() || !parsed.IsObject()) fail("the response is not a JSON object", request);
    }
}

}  // namespace

extern "C" const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1:suppressions=" CASEMIX_SOURCE_DIR "/fuzz/ubsan.supp";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fixture = new Fixture;
    for (const std::string name : casemix::ReferenceDatabase::kFileNames) {
        fixture->demoTexts.push_back(
            readFile(std::string(CASEMIX_SOURCE_DIR) + "/data/demo/" + name.substr(0, name.size() - 4)));
        if (fixture->demoTexts.back().empty()) fail("no demonstration table", name);
    }
    for (const char* mode : {"apc", "acc", "pcc", "ncc", "nac", "em", "nrd"}) {
        std::ifstream in(std::string(CASEMIX_SOURCE_DIR) + "/examples/" + mode + ".jsonl");
        int taken = 0;
        for (std::string line; taken < 3 && std::getline(in, line);)
            if (!line.empty()) fixture->requests.push_back(line), ++taken;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "casemix-table-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) fail("no folder for the tables", pattern);
    fixture->folder = pattern + "/";
    // The pass phrase of the tables the fuzzer enciphers.
    setenv("CASEMIX_TABLE_PASSPHRASE", kPassPhrase.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t mutated = data[0] % 7;
    const bool enciphered = (data[1] & 1) != 0;
    std::vector<std::string> texts = fixture->demoTexts;
    texts[mutated].assign(reinterpret_cast<const char*>(data) + 2, size - 2);

    casemix::Processor processor;
    bool prepared = false;
    if (enciphered) {
        for (size_t i = 0; i < texts.size(); ++i) {
            std::string cipherText;
            casemix::encipherTableText(texts[i], kPassPhrase, cipherText);
            std::ofstream(fixture->folder + casemix::ReferenceDatabase::kFileNames[i], std::ios::binary | std::ios::trunc)
                << cipherText;
        }
        prepared = processor.Prepare(fixture->folder.c_str());
    } else {
        casemix::PlainTextTables plain;
        for (size_t i = 0; i < texts.size(); ++i) plain.files[casemix::ReferenceDatabase::kFileNames[i]] = texts[i];
        prepared = processor.prepareFrom(plain);
    }
    if (prepared != processor.lastPrepareError().empty()) fail("a preparation's reason does not match its result", processor.lastPrepareError());
    checkResponses(processor);
    return 0;
}
