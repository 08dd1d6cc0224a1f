#include "cli/ResponseBuffer.h"

namespace casemix::cli {

std::string SizedResponse::reason(uint64_t limit) const {
    switch (fault) {
        case Fault::none:
            return "";
        case Fault::overLimit:
            return "a response of " + std::to_string(length) + " bytes is over the limit of " + std::to_string(limit) +
                   " (--max-response)";
        case Fault::unsizable:
            return "a response of 4 GiB or more, too long for the library to size";
        case Fault::noMemory:
            return "out of memory for a response of " + std::to_string(length) + " bytes";
    }
    return "";
}

ResponseBuffer::ResponseBuffer(uint32_t initialSize, uint64_t limit)
    : storage_(std::max(initialSize, kMinimumSize)), limit_(std::min(limit, kLargestLimit)) {}

SizedResponse ResponseBuffer::group(const PluginLibrary& plugin, const char* request) {
    return fill([&](char* buffer, uint32_t size) { return plugin.process(request, buffer, size); });
}

SizedResponse ResponseBuffer::schema(const PluginLibrary& plugin) {
    return fill([&](char* buffer, uint32_t size) { return plugin.schema(buffer, size); });
}

}  // namespace casemix::cli
