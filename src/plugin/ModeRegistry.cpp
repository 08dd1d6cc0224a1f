#include "plugin/ModeRegistry.h"

namespace casemix {

void ModeRegistry::add(IModeProcessor& mode) {
    if (entries_.emplace(mode.modeCode(), &mode).second) codes_.emplace_back(mode.modeCode(), &mode);
}

IModeProcessor* ModeRegistry::find(std::string_view code) const {
    for (const auto& [registered, mode] : codes_)
        if (registered == code) return mode;
    return nullptr;
}

}  // namespace casemix
