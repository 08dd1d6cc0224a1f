#include "apc/SpellProcedureList.h"

namespace casemix {

void assembleSpellProcedures(SpellRecord& spell) {
    TextList& procedures = spell.arrayRef("Procedure");
    TextList& oldProcedures = spell.arrayRef("ProcedureOld");
    // Room for every code at once: an episode adds at most one element per
    // code it holds (a gap takes the place of the blank codes before it),
    // and one separator.
    size_t room = procedures.size() + spell.episodes.size();
    for (const EpisodeRecord& episode : spell.episodes)
        if (const TextList* codes = episode.findArray("Procedure")) room += codes->size();
    procedures.reserve(room);
    spell.procedureEpisodes.reserve(spell.procedureEpisodes.size() + room);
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
