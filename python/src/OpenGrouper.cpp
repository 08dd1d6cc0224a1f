#include "OpenGrouper.h"

#include <algorithm>

namespace casemix::python {

namespace {

// The library's memory as a string, freed whatever happens.
std::string takeDocument(int32_t code, char* document, size_t length, const char* what) {
    std::unique_ptr<char, decltype(&casemix_free)> owned(document, &casemix_free);
    if (code != CASEMIX_OK || document == nullptr) {
        throw LibraryFailure{code == CASEMIX_OK ? CASEMIX_INTERNAL_ERROR : code,
                             std::string("the library gave no ") + what};
    }
    return std::string(document, length);
}

}  // namespace

OpenOutcome OpenGrouper::open(const std::string& folder, const char* passPhrase) {
    casemix_options options{};
    options.size = sizeof options;
    options.pass_phrase = passPhrase;
    options.flags = CASEMIX_OPEN_KEEP_FAILED;
    casemix_status status{CASEMIX_OK, nullptr};
    casemix_grouper* handle = casemix_open(folder.c_str(), &options, &status);
    OpenOutcome outcome;
    outcome.code = status.code;
    if (status.reason != nullptr) outcome.reason = status.reason;
    casemix_status_clear(&status);
    if (handle == nullptr) {
        if (outcome.code == CASEMIX_OK) outcome.code = CASEMIX_INTERNAL_ERROR;
        return outcome;
    }
    auto grouper = std::make_shared<const OpenGrouper>(handle);
    if (outcome.code == CASEMIX_OK) {
        outcome.grouper = std::move(grouper);
        return outcome;
    }
    // A grouper kept after a failure only serves to say what went wrong.
    try {
        outcome.info = grouper->info();
    } catch (const LibraryFailure&) {
    }
    return outcome;
}

void OpenGrouper::group(std::string_view request, std::string& response) const {
    // The library's buffer contract: a result of the buffer's size or more
    // is the length the response needs.
    if (response.capacity() < 4096) response.reserve(4096);
    response.resize(response.capacity());
    for (;;) {
        const auto size = static_cast<uint32_t>(std::min<size_t>(response.size(), UINT32_MAX));
        const uint32_t result = casemix_group(handle_, request.data(), request.size(), response.data(), size);
        if (result == 0) throw LibraryFailure{CASEMIX_INTERNAL_ERROR, "the library wrote no response"};
        if (result < size) {
            response.resize(result - 1);
            return;
        }
        if (result == UINT32_MAX) throw LibraryFailure{CASEMIX_TOO_LARGE, "the response is too large"};
        response.resize(static_cast<size_t>(result) + 1);
    }
}

std::string OpenGrouper::schema() const {
    char* document = nullptr;
    size_t length = 0;
    const int32_t code = casemix_schema(handle_, &document, &length);
    return takeDocument(code, document, length, "schema");
}

std::string OpenGrouper::info() const {
    char* document = nullptr;
    size_t length = 0;
    const int32_t code = casemix_info(handle_, &document, &length);
    return takeDocument(code, document, length, "information document");
}

std::string OpenGrouper::explain(std::string_view request) const {
    char* document = nullptr;
    size_t length = 0;
    const int32_t code = casemix_explain(handle_, request.data(), request.size(), &document, &length);
    return takeDocument(code, document, length, "explanation");
}

}  // namespace casemix::python
