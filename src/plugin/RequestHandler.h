#pragma once
// One classification request: read it, hand the spell to the mode that
// "Group" names, and write the response into the host's buffer.

#include <cstdint>
#include <string_view>

#include "plugin/ModeRegistry.h"

namespace casemix {

class FixedBufferStream;

// Told of a request's records around their grouping, to explain it.
class RequestWatcher {
public:
    virtual ~RequestWatcher() = default;
    // The request was read and names a mode: its records are about to be grouped.
    virtual void grouping(SpellRecord& spell, const IModeProcessor& mode) = 0;
    // The mode has grouped them; the response is written next.
    virtual void grouped(const SpellRecord& spell) = 0;
};

class RequestHandler {
public:
    static constexpr uint32_t kMinimumBufferSize = 256;
    static constexpr const char* kUnknownMode = "Unknown grouping method, please use APC/ACC/PCC/NAC/EM/NCC/RENAL";
    static constexpr const char* kInternalError = "Internal grouping processor error";

    explicit RequestHandler(const ModeRegistry& registry) : registry_(registry) {}

    // 0 for a null buffer or one below the minimum size; otherwise the count
    // of the buffer stream: the response's length + 1 when it fitted, else
    // its length. Never throws.
    uint32_t process(const char* request, char* buffer, uint32_t size) const;
    // The same for a request of request.size() bytes that need not end in a
    // NUL; a null data pointer stands for no request.
    uint32_t process(std::string_view request, char* buffer, uint32_t size) const;
    // The same, telling watcher (when not null) of the records around their grouping.
    uint32_t process(std::string_view request, char* buffer, uint32_t size, RequestWatcher* watcher) const;

private:
    void respond(const char* request, size_t length, FixedBufferStream& out, RequestWatcher* watcher) const;
    // False for a failure of the mode, reported or thrown.
    static bool runMode(const IModeProcessor& mode, SpellRecord& spell);

    const ModeRegistry& registry_;
};

}  // namespace casemix
