#pragma once
// The grouper calls of casemix.h as a host that loads the library with
// dlopen sees them: one pointer per call, resolved by PluginLibrary::open.
// Grouper wraps one open grouper and closes it when it goes.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "casemix/casemix.h"

namespace casemix::cli {

struct GrouperApi {
    decltype(&::casemix_status_clear) statusClear = nullptr;
    decltype(&::casemix_free) free = nullptr;
    decltype(&::casemix_open) open = nullptr;
    decltype(&::casemix_close) close = nullptr;
    decltype(&::casemix_group) group = nullptr;
    decltype(&::casemix_group_alloc) groupAlloc = nullptr;
    decltype(&::casemix_schema) schema = nullptr;
    decltype(&::casemix_info) info = nullptr;
    decltype(&::casemix_fingerprint) fingerprint = nullptr;
    decltype(&::casemix_grouper_code) grouperCode = nullptr;
    decltype(&::casemix_version) version = nullptr;
    decltype(&::casemix_version_number) versionNumber = nullptr;
    decltype(&::casemix_explain) explain = nullptr;
};

// How an open went: the library's code and reason, copied.
struct OpenStatus {
    int32_t code = CASEMIX_OK;
    std::string reason;
    bool ok() const { return code == CASEMIX_OK; }
};

// One open grouper. Every call but the destructor may run on many threads.
class Grouper {
public:
    // Opens folder (a trailing "/" or not) with the options; nullptr when the
    // library gave no grouper, with status saying why. With keepFailed the
    // grouper comes back after a failed preparation too (status says why).
    static std::unique_ptr<Grouper> open(const GrouperApi& api, const std::string& folder, OpenStatus& status,
                                         bool keepFailed = false, const char* passPhrase = nullptr);
    Grouper(const Grouper&) = delete;
    Grouper& operator=(const Grouper&) = delete;
    // Closes the grouper, unless it was left open until exit.
    ~Grouper();

    // For a command whose grouper lives until the process ends: the
    // grouper is not closed when it goes, so the process does not spend
    // its last moments freeing tables that the system takes back at exit
    // anyway (closing a realistic set takes half as long as opening it).
    // The handle stays reachable, so a leak checker does not report it.
    void leaveOpenAtExit();

    // The buffer contract of CS_Process over this grouper.
    uint32_t group(std::string_view request, char* buffer, uint32_t size) const;
    // The whole response, schema, info or explanation document; empty when
    // the library could not hand one out (code in *code when given).
    std::string groupText(std::string_view request, int32_t* code = nullptr) const;
    std::string schema() const;
    std::string info() const;
    std::string explain(std::string_view request, int32_t* code = nullptr) const;
    std::string fingerprint() const;
    int32_t code() const;

    const GrouperApi& api() const { return api_; }
    const casemix_grouper* handle() const { return handle_; }

private:
    Grouper(const GrouperApi& api, casemix_grouper* handle) : api_(api), handle_(handle) {}
    std::string take(int32_t result, char* text, size_t length, int32_t* code) const;

    const GrouperApi& api_;
    casemix_grouper* handle_;
    bool closes_ = true;
};

}  // namespace casemix::cli
