// The casemix_* family of casemix.h: groupers as objects. Every call is
// guarded, so no exception leaves the library; memory handed out is malloc'd
// so that casemix_free is one free for everything.

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "casemix/casemix.h"
#include "plugin/ExplanationRecorder.h"
#include "plugin/GrouperHandle.h"
#include "plugin/RequestHandler.h"
#include "plugin/SchemaWriter.h"

using casemix::PrepareFailure;

namespace {

// Sets the status to code and reason (freeing what it held); a reason that
// cannot be copied leaves the code alone.
void report(casemix_status* status, int32_t code, const std::string& reason) {
    if (status == nullptr) return;
    std::free(status->reason);
    status->code = code;
    status->reason = nullptr;
    if (code == CASEMIX_OK) return;
    status->reason = static_cast<char*>(std::malloc(reason.size() + 1));
    if (status->reason != nullptr) std::memcpy(status->reason, reason.c_str(), reason.size() + 1);
}

// Hands a text out in malloc'd memory.
int32_t handOut(const std::string& text, char** out, size_t* length) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy == nullptr) return CASEMIX_NO_MEMORY;
    std::memcpy(copy, text.c_str(), text.size() + 1);
    *out = copy;
    if (length != nullptr) *length = text.size();
    return CASEMIX_OK;
}

// Runs a producer with the buffer contract into memory of its own size:
// once in a guess, and once more in exactly the size it asked for.
template <typename Produce>
int32_t produceInto(Produce produce, char** out, size_t* length, uint32_t guess) {
    uint32_t size = guess;
    for (int attempt = 0; attempt < 2; ++attempt) {
        char* buffer = static_cast<char*>(std::malloc(size));
        if (buffer == nullptr) return CASEMIX_NO_MEMORY;
        const uint32_t result = produce(buffer, size);
        if (result > 0 && result < size) {
            *out = buffer;
            if (length != nullptr) *length = result - 1;
            return CASEMIX_OK;
        }
        std::free(buffer);
        if (result == 0) return CASEMIX_INTERNAL_ERROR;
        // The count is 32 bits wide: a text that fills it cannot be told apart
        // from a longer one, so it is never handed out cut short.
        if (result >= std::numeric_limits<uint32_t>::max() - 1) return CASEMIX_TOO_LARGE;
        size = result + 1;
    }
    return CASEMIX_INTERNAL_ERROR;
}

template <typename Call>
int32_t guardedCode(Call call) noexcept {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return CASEMIX_NO_MEMORY;
    } catch (...) {
        return CASEMIX_INTERNAL_ERROR;
    }
}

}  // namespace

extern "C" {

void casemix_status_clear(casemix_status* status) {
    if (status == nullptr) return;
    std::free(status->reason);
    status->reason = nullptr;
    status->code = CASEMIX_OK;
}

void casemix_free(void* memory) { std::free(memory); }

casemix_grouper* casemix_open(const char* folder, const casemix_options* options, casemix_status* status) {
    try {
        if (folder == nullptr || *folder == '\0') {
            report(status, CASEMIX_INVALID_ARGUMENT, "no table folder given");
            return nullptr;
        }
        if (options != nullptr && options->size < sizeof(size_t)) {
            report(status, CASEMIX_INVALID_ARGUMENT, "options.size must be sizeof(casemix_options)");
            return nullptr;
        }
        // Members beyond the size the caller was built with are not read.
        auto has = [&](size_t end) { return options != nullptr && options->size >= end; };
        const char* passPhrase =
            has(offsetof(casemix_options, pass_phrase) + sizeof(const char*)) ? options->pass_phrase : nullptr;
        const uint32_t flags = has(offsetof(casemix_options, flags) + sizeof(uint32_t)) ? options->flags : 0u;

        std::string path(folder);
        if (path.back() != '/') path.push_back('/');
        casemix::Preparation preparation = casemix::prepareFolder(
            path, passPhrase != nullptr ? std::optional<std::string>(passPhrase) : std::nullopt);

        auto grouper = std::make_unique<casemix_grouper>();
        grouper->folder = path;
        grouper->outcome = std::move(preparation.outcome);
        grouper->code = casemix::codeOf(grouper->outcome);
        report(status, grouper->code, grouper->outcome.reason);
        const bool failed = grouper->code != CASEMIX_OK;
        const bool keep = (flags & CASEMIX_OPEN_KEEP_FAILED) != 0 && grouper->code != CASEMIX_NO_MEMORY;
        if (failed && !keep) return nullptr;
        if (preparation.state)
            grouper->state = std::move(preparation.state);
        else
            grouper->state = std::make_shared<const casemix::PreparedState>();
        return grouper.release();
    } catch (const std::bad_alloc&) {
        report(status, CASEMIX_NO_MEMORY, "not enough memory to open the tables");
    } catch (...) {
        report(status, CASEMIX_INTERNAL_ERROR, "the tables could not be opened");
    }
    return nullptr;
}

void casemix_close(casemix_grouper* grouper) { delete grouper; }

uint32_t casemix_group(const casemix_grouper* grouper, const char* request, size_t length, char* buffer,
                       uint32_t size) {
    if (grouper == nullptr) return 0;
    if (request == nullptr) length = 0;
    try {
        return casemix::RequestHandler(grouper->state->modeRegistry)
            .process(std::string_view(request, length), buffer, size);
    } catch (...) {
        return 0;
    }
}

int32_t casemix_group_alloc(const casemix_grouper* grouper, const char* request, size_t length, char** response,
                            size_t* response_length) {
    if (response != nullptr) *response = nullptr;
    if (grouper == nullptr || response == nullptr) return CASEMIX_INVALID_ARGUMENT;
    if (request == nullptr) length = 0;
    return guardedCode([&] {
        const casemix::RequestHandler handler(grouper->state->modeRegistry);
        const std::string_view text(request, length);
        return produceInto([&](char* buffer, uint32_t size) { return handler.process(text, buffer, size); },
                           response, response_length, 16 * 1024);
    });
}

int32_t casemix_schema(const casemix_grouper* grouper, char** document, size_t* document_length) {
    if (document != nullptr) *document = nullptr;
    if (grouper == nullptr || document == nullptr) return CASEMIX_INVALID_ARGUMENT;
    return guardedCode([&] {
        const casemix::SchemaWriter writer(grouper->state->modeRegistry);
        return produceInto([&](char* buffer, uint32_t size) { return writer.write(buffer, size); }, document,
                           document_length, 64 * 1024);
    });
}

int32_t casemix_info(const casemix_grouper* grouper, char** document, size_t* document_length) {
    if (document != nullptr) *document = nullptr;
    if (grouper == nullptr || document == nullptr) return CASEMIX_INVALID_ARGUMENT;
    return guardedCode([&] { return handOut(casemix::grouperInfo(*grouper), document, document_length); });
}

const char* casemix_fingerprint(const casemix_grouper* grouper) {
    return grouper != nullptr ? grouper->outcome.fingerprint.c_str() : "";
}

int32_t casemix_grouper_code(const casemix_grouper* grouper) {
    return grouper != nullptr ? grouper->code : CASEMIX_INVALID_ARGUMENT;
}

const char* casemix_version(void) { return CASEMIX_VERSION_STRING; }

int32_t casemix_version_number(void) { return CASEMIX_VERSION_NUMBER; }

int32_t casemix_explain(const casemix_grouper* grouper, const char* request, size_t length, char** document,
                        size_t* document_length) {
    if (document != nullptr) *document = nullptr;
    if (grouper == nullptr || document == nullptr) return CASEMIX_INVALID_ARGUMENT;
    if (request == nullptr) length = 0;
    return guardedCode([&] {
        std::call_once(grouper->explanationIndexBuilt, [&] {
            grouper->explanationIndex =
                std::make_unique<const casemix::ExplanationIndex>(grouper->state->referenceDatabase);
        });
        const casemix::RequestHandler handler(grouper->state->modeRegistry);
        const std::string_view text(request, length);
        // A second attempt in a larger buffer groups again, so it explains afresh.
        std::unique_ptr<casemix::ExplanationRecorder> recorder;
        char* response = nullptr;
        size_t responseLength = 0;
        const int32_t code = produceInto(
            [&](char* buffer, uint32_t size) {
                recorder = std::make_unique<casemix::ExplanationRecorder>(*grouper->explanationIndex);
                return handler.process(text, buffer, size, recorder.get());
            },
            &response, &responseLength, 64 * 1024);
        if (code != CASEMIX_OK) return code;
        std::string whole;
        try {
            const std::string explanation = recorder->json();
            whole.reserve(responseLength + explanation.size() + 32);
            whole.append(R"({"Response":)").append(response, responseLength);
            whole.append(R"(,"Explanation":)").append(explanation).append("}");
        } catch (...) {
            std::free(response);
            throw;
        }
        std::free(response);
        return handOut(whole, document, document_length);
    });
}

}  // extern "C"
