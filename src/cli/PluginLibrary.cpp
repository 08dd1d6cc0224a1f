#include "cli/PluginLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace casemix::cli {

PluginLibrary::~PluginLibrary() {
    if (handle_ != nullptr) dlclose(handle_);
}

template <typename Function>
bool PluginLibrary::resolve(Function& target, const char* name) {
    void* symbol = dlsym(handle_, name);
    if (symbol == nullptr) {
        failureReason_ = path_ + " has no entry point " + name;
        return false;
    }
    target = reinterpret_cast<Function>(symbol);
    return true;
}

bool PluginLibrary::open(const std::string& path) {
    path_ = path;
    // A bare file name would make dlopen search the system paths instead.
    const std::string loadPath = path.find('/') == std::string::npos ? "./" + path : path;
    handle_ = dlopen(loadPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* reason = dlerror();
        failureReason_ = "cannot load plug-in " + path + ": " + (reason != nullptr ? reason : "unknown reason");
        return false;
    }
    // The reason names the first entry point that is missing.
    bool resolved = resolve(info_, "Info");
    resolved = resolved && resolve(prepare_, "CS_Prepare");
    resolved = resolved && resolve(lastPrepareError_, "CS_LastPrepareError");
    resolved = resolved && resolve(process_, "CS_Process");
    resolved = resolved && resolve(schema_, "CS_GetSchema");
    resolved = resolved && resolve(api_.statusClear, "casemix_status_clear");
    resolved = resolved && resolve(api_.free, "casemix_free");
    resolved = resolved && resolve(api_.open, "casemix_open");
    resolved = resolved && resolve(api_.close, "casemix_close");
    resolved = resolved && resolve(api_.group, "casemix_group");
    resolved = resolved && resolve(api_.groupAlloc, "casemix_group_alloc");
    resolved = resolved && resolve(api_.schema, "casemix_schema");
    resolved = resolved && resolve(api_.info, "casemix_info");
    resolved = resolved && resolve(api_.fingerprint, "casemix_fingerprint");
    resolved = resolved && resolve(api_.grouperCode, "casemix_grouper_code");
    resolved = resolved && resolve(api_.version, "casemix_version");
    resolved = resolved && resolve(api_.versionNumber, "casemix_version_number");
    resolved = resolved && resolve(api_.explain, "casemix_explain");
    return resolved;
}

InfoRecord PluginLibrary::info() const {
    InfoRecord record{};
    info_(&record);
    return record;
}

std::string executableFolder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return "./";
    return self.parent_path().string() + "/";
}

std::string defaultPluginPath() {
    const std::string folder = executableFolder();
    const std::string beside = folder + "libcasemix.so";
    std::error_code error;
    if (std::filesystem::exists(beside, error)) return beside;
    const std::string installed = folder + "../lib/libcasemix.so";
    if (std::filesystem::exists(installed, error)) return installed;
    return beside;
}

}  // namespace casemix::cli
