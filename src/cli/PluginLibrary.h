#pragma once
// The plug-in as a third-party host sees it: a shared library opened with
// dlopen whose entry points are looked up by name. Nothing of the library's
// internals is linked in.

#include <cstdint>
#include <string>

#include "casemix/plugin.h"
#include "cli/GrouperApi.h"

namespace casemix::cli {

class PluginLibrary {
public:
    PluginLibrary() = default;
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;
    ~PluginLibrary();

    // Opens the library and resolves every entry point; false with
    // failureReason() when the file cannot be loaded or lacks one.
    bool open(const std::string& path);
    const std::string& failureReason() const { return failureReason_; }
    const std::string& path() const { return path_; }

    InfoRecord info() const;
    bool prepare(const std::string& folderPath) const { return prepare_(folderPath.c_str()); }
    const char* lastPrepareError() const { return lastPrepareError_(); }
    uint32_t process(const char* request, char* buffer, uint32_t size) const { return process_(0, request, buffer, size); }
    uint32_t schema(char* buffer, uint32_t size) const { return schema_(buffer, size); }
    // The grouper calls of casemix.h (every one resolved once open succeeded).
    const GrouperApi& api() const { return api_; }

private:
    template <typename Function>
    bool resolve(Function& target, const char* name);

    void* handle_ = nullptr;
    std::string path_;
    std::string failureReason_;
    InfoRecord* (*info_)(InfoRecord*) = nullptr;
    bool (*prepare_)(const char*) = nullptr;
    const char* (*lastPrepareError_)() = nullptr;
    uint32_t (*process_)(uint32_t, const char*, char*, uint32_t) = nullptr;
    uint32_t (*schema_)(char*, uint32_t) = nullptr;
    GrouperApi api_;
};

// Where the host looks for the library when no --plugin is given: beside
// its own executable (the build tree), then the installed lib folder.
std::string defaultPluginPath();
// The folder of the running executable, with a trailing "/".
std::string executableFolder();

}  // namespace casemix::cli
