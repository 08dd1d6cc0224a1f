#include "cli/ResponseBuffer.h"

namespace casemix::cli {

ResponseBuffer::ResponseBuffer(uint32_t initialSize) : storage_(std::max(initialSize, kMinimumSize)) {}

std::string_view ResponseBuffer::group(const PluginLibrary& plugin, const char* request) {
    return fill([&](char* buffer, uint32_t size) { return plugin.process(request, buffer, size); });
}

std::string_view ResponseBuffer::schema(const PluginLibrary& plugin) {
    return fill([&](char* buffer, uint32_t size) { return plugin.schema(buffer, size); });
}

}  // namespace casemix::cli
