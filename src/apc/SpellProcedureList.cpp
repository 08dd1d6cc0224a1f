#include "apc/SpellProcedureList.h"

namespace casemix {

void assembleSpellProcedures(SpellRecord& spell) {
    TextList& procedures = spell.arrayRef("Procedure");
    TextList& oldProcedures = spell.arrayRef("ProcedureOld");
    for (size_t i = 0; i < spell.episodes.size(); ++i) {
        EpisodeRecord& episode = spell.episodes[i];
        auto append = [&](const std::string& code) {
            procedures.push_back(code);
            spell.procedureEpisodes.push_back(&episode);
        };
        if (const TextList* codes = episode.findArray("Procedure")) {
            bool gap = false;
            for (const std::string& code : *codes) {
                if (code.empty()) {
                    gap = true;
                    continue;
                }
                if (gap) append(std::string());
                gap = false;
                append(code);
            }
        }
        if (i + 1 < spell.episodes.size()) append("|");
        if (const TextList* old = episode.findArray("ProcedureOld"))
            oldProcedures.insert(oldProcedures.end(), old->begin(), old->end());
    }
}

}  // namespace casemix
