#include "plugin/ModeRegistry.h"

namespace casemix {

void ModeRegistry::add(IModeProcessor& mode) { entries_.emplace(mode.modeCode(), &mode); }

IModeProcessor* ModeRegistry::find(std::string_view code) const {
    auto it = entries_.find(code);
    return it == entries_.end() ? nullptr : it->second;
}

}  // namespace casemix
