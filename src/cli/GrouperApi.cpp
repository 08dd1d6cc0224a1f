#include "cli/GrouperApi.h"

#include <mutex>
#include <vector>

namespace casemix::cli {

std::unique_ptr<Grouper> Grouper::open(const GrouperApi& api, const std::string& folder, OpenStatus& status,
                                       bool keepFailed, const char* passPhrase) {
    casemix_options options{};
    options.size = sizeof options;
    options.pass_phrase = passPhrase;
    options.flags = keepFailed ? CASEMIX_OPEN_KEEP_FAILED : 0u;
    casemix_status result{CASEMIX_OK, nullptr};
    casemix_grouper* handle = api.open(folder.c_str(), &options, &result);
    status.code = result.code;
    status.reason = result.reason != nullptr ? result.reason : "";
    api.statusClear(&result);
    if (handle == nullptr) return nullptr;
    return std::unique_ptr<Grouper>(new Grouper(api, handle));
}

Grouper::~Grouper() {
    if (closes_) api_.close(handle_);
}

void Grouper::leaveOpenAtExit() {
    if (!closes_) return;
    // Never freed, so that what it points at stays reachable to the end.
    static std::mutex guard;
    static auto* const leftOpen = new std::vector<casemix_grouper*>;
    const std::lock_guard<std::mutex> lock(guard);
    leftOpen->push_back(handle_);
    closes_ = false;
}

uint32_t Grouper::group(std::string_view request, char* buffer, uint32_t size) const {
    return api_.group(handle_, request.data(), request.size(), buffer, size);
}

std::string Grouper::take(int32_t result, char* text, size_t length, int32_t* code) const {
    if (code != nullptr) *code = result;
    std::string copy;
    if (result == CASEMIX_OK && text != nullptr) copy.assign(text, length);
    api_.free(text);
    return copy;
}

std::string Grouper::groupText(std::string_view request, int32_t* code) const {
    char* text = nullptr;
    size_t length = 0;
    const int32_t result = api_.groupAlloc(handle_, request.data(), request.size(), &text, &length);
    return take(result, text, length, code);
}

std::string Grouper::schema() const {
    char* text = nullptr;
    size_t length = 0;
    const int32_t result = api_.schema(handle_, &text, &length);
    return take(result, text, length, nullptr);
}

std::string Grouper::info() const {
    char* text = nullptr;
    size_t length = 0;
    const int32_t result = api_.info(handle_, &text, &length);
    return take(result, text, length, nullptr);
}

std::string Grouper::explain(std::string_view request, int32_t* code) const {
    char* text = nullptr;
    size_t length = 0;
    const int32_t result = api_.explain(handle_, request.data(), request.size(), &text, &length);
    return take(result, text, length, code);
}

std::string Grouper::fingerprint() const { return api_.fingerprint(handle_); }

int32_t Grouper::code() const { return api_.grouperCode(handle_); }

}  // namespace casemix::cli
