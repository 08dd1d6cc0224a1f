// A stand-in for libcasemix.so that answers every request at once, for
// measuring the casemix program's own pipeline (reading, handing out,
// writing, counting) with no grouping in it. It exports what the program
// resolves. A request that is a JSON object is answered with the request
// itself, opened by a success and an HRG, so the responses are as long as
// the requests and carry what the summary counts; anything else gets "{}".
// For benchmarks only: it is never installed.

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "casemix/casemix.h"
#include "casemix/plugin.h"

namespace {

constexpr std::string_view kOpening = "{\"Success\":true,\"HRG\":\"XX00X\",";
constexpr std::string_view kSchema = "{\"SpellEpisode\":{\"Modes\":[]}}";

// The buffer contract of the library for opening followed by rest: the
// length plus one when the text fitted with its NUL, else the length (and
// the first size - 1 bytes).
uint32_t copyOut(std::string_view opening, std::string_view rest, char* buffer, uint32_t size) {
    if (size < 256) return 0;
    const size_t length = opening.size() + rest.size();
    const size_t stored = length < size ? length : size - 1;
    const size_t first = stored < opening.size() ? stored : opening.size();
    std::memcpy(buffer, opening.data(), first);
    std::memcpy(buffer + first, rest.data(), stored - first);
    buffer[stored] = '\0';
    return static_cast<uint32_t>(length < size ? length + 1 : length);
}

uint32_t answer(std::string_view request, char* buffer, uint32_t size) {
    const bool object = request.size() > 2 && request.front() == '{' && request.back() == '}';
    if (!object) return copyOut("{}", "", buffer, size);
    return copyOut(kOpening, request.substr(1), buffer, size);
}

int32_t handOut(std::string_view text, char** out, size_t* length) {
    if (out == nullptr) return CASEMIX_INVALID_ARGUMENT;
    *out = static_cast<char*>(std::malloc(text.size() + 1));
    if (*out == nullptr) return CASEMIX_NO_MEMORY;
    std::memcpy(*out, text.data(), text.size());
    (*out)[text.size()] = '\0';
    if (length != nullptr) *length = text.size();
    return CASEMIX_OK;
}

}  // namespace

struct casemix_grouper {};

extern "C" {

CASEMIX_API InfoRecord* Info(InfoRecord* record) {
    if (record == nullptr) return nullptr;
    std::memset(record, 0, sizeof *record);
    return record;
}
CASEMIX_API bool CS_Prepare(const char*) { return true; }
CASEMIX_API const char* CS_LastPrepareError(void) { return ""; }
CASEMIX_API uint32_t CS_Process(uint32_t, const char* request, char* buffer, uint32_t size) {
    return answer(request != nullptr ? std::string_view(request) : std::string_view(), buffer, size);
}
CASEMIX_API uint32_t CS_GetSchema(char* buffer, uint32_t size) { return copyOut(kSchema, "", buffer, size); }

CASEMIX_EXPORT void casemix_status_clear(casemix_status* status) {
    if (status == nullptr) return;
    std::free(status->reason);
    status->reason = nullptr;
    status->code = CASEMIX_OK;
}
CASEMIX_EXPORT void casemix_free(void* memory) { std::free(memory); }
CASEMIX_EXPORT casemix_grouper* casemix_open(const char*, const casemix_options*, casemix_status* status) {
    casemix_status_clear(status);
    static casemix_grouper grouper;
    return &grouper;
}
CASEMIX_EXPORT void casemix_close(casemix_grouper*) {}
CASEMIX_EXPORT uint32_t casemix_group(const casemix_grouper*, const char* request, size_t length, char* buffer,
                                      uint32_t size) {
    return answer(std::string_view(request, request != nullptr ? length : 0), buffer, size);
}
CASEMIX_EXPORT int32_t casemix_group_alloc(const casemix_grouper*, const char* request, size_t length, char** response,
                                           size_t* response_length) {
    char buffer[1 << 16];
    const uint32_t result = answer(std::string_view(request, request != nullptr ? length : 0), buffer, sizeof buffer);
    if (result >= sizeof buffer) return CASEMIX_TOO_LARGE;
    return handOut(std::string_view(buffer, result - 1), response, response_length);
}
CASEMIX_EXPORT int32_t casemix_schema(const casemix_grouper*, char** document, size_t* length) {
    return handOut(kSchema, document, length);
}
CASEMIX_EXPORT int32_t casemix_info(const casemix_grouper*, char** document, size_t* length) {
    return handOut("{}", document, length);
}
CASEMIX_EXPORT const char* casemix_fingerprint(const casemix_grouper*) { return ""; }
CASEMIX_EXPORT int32_t casemix_grouper_code(const casemix_grouper*) { return CASEMIX_OK; }
CASEMIX_EXPORT const char* casemix_version(void) { return CASEMIX_VERSION_STRING; }
CASEMIX_EXPORT int32_t casemix_version_number(void) { return CASEMIX_VERSION_NUMBER; }
CASEMIX_EXPORT int32_t casemix_explain(const casemix_grouper*, const char*, size_t, char** document, size_t* length) {
    return handOut("{}", document, length);
}

}  // extern "C"
