#include "plugin/ModeRegistry.h"

namespace casemix {

void ModeRegistry::add(IModeProcessor& mode) {
    if (!entries_.emplace(mode.modeCode(), &mode).second) return;
    // A mode registered with its field names already set is ready to answer.
    codes_.emplace_back(mode.modeCode(), RegisteredMode{&mode, outputItemsOf(mode.outputSpellFields()),
                                                        outputItemsOf(mode.outputEpisodeFields())});
}

void ModeRegistry::settleOutputs() {
    for (auto& [code, registered] : codes_) {
        registered.spellItems = outputItemsOf(registered.mode->outputSpellFields());
        registered.episodeItems = outputItemsOf(registered.mode->outputEpisodeFields());
    }
}

const RegisteredMode* ModeRegistry::findRegistered(std::string_view code) const {
    for (const auto& [registered, mode] : codes_)
        if (registered == code) return &mode;
    return nullptr;
}

IModeProcessor* ModeRegistry::find(std::string_view code) const {
    const RegisteredMode* registered = findRegistered(code);
    return registered != nullptr ? registered->mode : nullptr;
}

}  // namespace casemix
