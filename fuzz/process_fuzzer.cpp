// Fuzzes the grouping entry point with arbitrary request texts over the
// demonstration tables, all modes prepared. Besides the sanitizers it checks
// the buffer contract and that a request's response does not depend on what
// came before it or on the size of the buffer.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "casemix/plugin.h"

namespace {

constexpr uint32_t kSmallestBuffer = 256;

[[noreturn]] void fail(const char* what, const std::string& request) {
    std::fprintf(stderr, "process_fuzzer: %s\nrequest: %s\n", what, request.c_str());
    std::abort();
}

// The whole response, asked again with a larger buffer when it may not have
// fitted: a count equal to the size is also what a response of exactly size
// characters gives.
std::string responseTo(const std::string& request) {
    std::vector<char> buffer(4096);
    uint32_t count = CS_Process(0, request.c_str(), buffer.data(), static_cast<uint32_t>(buffer.size()));
    if (count >= buffer.size()) {
        buffer.resize(size_t(count) + 1);
        count = CS_Process(0, request.c_str(), buffer.data(), static_cast<uint32_t>(buffer.size()));
    }
    if (count == 0 || count > buffer.size() || buffer[count - 1] != '\0' || std::strlen(buffer.data()) != count - 1)
        fail("the buffer does not hold the response followed by NUL", request);
    return std::string(buffer.data(), count - 1);
}

// The smallest buffer the host may pass holds the response's beginning.
void checkTruncated(const std::string& request, const std::string& response) {
    char buffer[kSmallestBuffer];
    const uint32_t count = CS_Process(0, request.c_str(), buffer, kSmallestBuffer);
    if (count != (response.size() < kSmallestBuffer ? response.size() + 1 : response.size()))
        fail("the count from a small buffer differs from the response's length", request);
    const size_t kept = response.size() < kSmallestBuffer ? response.size() : kSmallestBuffer - 1;
    if (buffer[kept] != '\0' || response.compare(0, kept, buffer, kept) != 0)
        fail("a small buffer does not hold the response's beginning followed by NUL", request);
}

}  // namespace

// Halt on every report except the suppressed one inside the JSON library;
// UBSAN_OPTIONS given at run time come on top.
extern "C" const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1:suppressions=" CASEMIX_SOURCE_DIR "/fuzz/ubsan.supp";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* tables = std::getenv("CASEMIX_TABLES");
    const std::string folder = tables != nullptr ? tables : CASEMIX_DEMO_TABLES_DIR;
    if (!CS_Prepare(folder.c_str())) {
        std::fprintf(stderr, "process_fuzzer: preparation with %s failed: %s\n", folder.c_str(), CS_LastPrepareError());
        std::exit(1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The host passes a C string: the request ends at its first NUL.
    const std::string request(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    const std::string response = responseTo(request);

    rapidjson::Document parsed;
    parsed.Parse(response.c_str());
    if (parsed.HasParseError() || !parsed.IsObject()) fail("the response is not a JSON object", request);

    if (responseTo(request) != response) fail("the same request answered differently a second time", request);
    checkTruncated(request, response);
    return 0;
}
