#pragma once
// The schema document: per mode, the fields a request carries and the
// response returns, with the catalogue properties a host's data entry uses.

#include <cstdint>
#include <string_view>

#include "plugin/ModeRegistry.h"

namespace casemix {

class SchemaWriter {
public:
    // The order of the modes in the document, whatever the registry's order.
    static constexpr const char* kModeOrder[7] = {"APC", "NAC", "EM", "ACC", "NCC", "PCC", "NRD"};

    explicit SchemaWriter(const ModeRegistry& registry) : registry_(registry) {}

    // Any size is accepted; with size 0 or a null buffer nothing is written
    // and the full count is returned. Modes not registered are left out.
    uint32_t write(char* buffer, uint32_t size) const;

private:
    const ModeRegistry& registry_;
};

}  // namespace casemix
