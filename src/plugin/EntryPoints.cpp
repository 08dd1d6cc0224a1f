// The flat entry surface of the plug-in. No exception may leave the library,
// so every entry point that does more than return a constant is guarded.

#include "casemix/plugin.h"
#include "plugin/PluginIdentity.h"
#include "plugin/Processor.h"

namespace {

using namespace casemix::identity;

template <typename Result, typename Call>
Result guarded(Result fallback, Call call) noexcept {
    try {
        return call();
    } catch (...) {
        return fallback;
    }
}

}  // namespace

extern "C" {

int32_t GetVersion(void) { return kVersion; }

InfoRecord* Info(InfoRecord* record) {
    if (!record) return record;
    record->versionMajor = kVersionMajor;
    record->versionMinor = kVersionMinor;
    record->pluginName = kPluginName;
    record->pluginKind = kPluginKind;
    record->protocolFormat = kProtocolFormat;
    record->description = kDescription;
    return record;
}

const char* CS_PluginName(void) { return kPluginName; }
const char* CS_ProtocolFormat(void) { return kProtocolFormat; }
const char* CS_Description(void) { return kDescription; }
int32_t CS_VersionMjr(void) { return kVersionMajor; }
int32_t CS_VersionMnr(void) { return kVersionMinor; }

IProcessor* GetPlugin(void) {
    return guarded<IProcessor*>(nullptr, [] { return &casemix::processorInstance(); });
}

uint32_t CS_GetSchema(char* buffer, uint32_t size) {
    return guarded<uint32_t>(0, [&] { return casemix::processorInstance().GetSchema(buffer, size); });
}

bool CS_Prepare(const char* folderPath) {
    return guarded(false, [&] { return casemix::processorInstance().Prepare(folderPath); });
}

const char* CS_LastPrepareError(void) {
    return guarded<const char*>("", [] { return casemix::processorInstance().lastPrepareErrorText(); });
}

uint32_t CS_Process(uint32_t reserved, const char* request, char* buffer, uint32_t size) {
    return guarded<uint32_t>(
        0, [&] { return casemix::processorInstance().Process(reserved, request, buffer, size); });
}

}  // extern "C"
