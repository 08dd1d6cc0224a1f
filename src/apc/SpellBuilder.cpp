#include "apc/SpellBuilder.h"

#include "grouping/RankedCode.h"

#include <algorithm>
#include <vector>

#include "apc/ItemCopy.h"
#include "records/Numbers.h"

namespace casemix {
namespace {

// Procedure ranks up to this one are too weak to make an episode dominant.
constexpr int32_t kWeakestDominantProcedureRank = 2;
// The best diagnosis rank once the hierarchy has no more say: set when a
// procedure or trauma chose the dominant episode, and reached by any rank
// of this or more, which ends the hierarchy for the episodes after it.
constexpr int32_t kDiagnosisHierarchyClosed = 9999;

void addValue(EpisodeRecord& record, const char* name, const std::string& value) {
    if (!record.findValue(name)) record.setValue(name, value);
}

int64_t wholeNumberOf(const EpisodeRecord& record, const char* name) {
    const std::string* value = record.findValue(name);
    return value ? leadingWholeNumber(*value) : 0;
}

}  // namespace

bool SpellBuilder::prepare(const ReferenceDatabase& database) {
    procedureHierarchy_ = database.findCodeList("ProcHier");
    diagnosisHierarchy_ = database.findCodeList("DiagHier");
    pnco_ = database.findCodeList("PNCO");
    ready_ = procedureHierarchy_ && diagnosisHierarchy_ && pnco_;
    return ready_;
}

EpisodeRecord* SpellBuilder::dominantByProcedure(const SpellRecord& spell) const {
    const TextList* procedures = spell.findArray("Procedure");
    if (!procedures) return nullptr;
    // Codes the request carried for the spell itself have no episode; only
    // positions that procedureEpisodes covers are ranked.
    const RankedCode best = highestRanked(*procedures, *procedureHierarchy_,
                                          RankSearch{-1, {}, spell.procedureEpisodes.size(), true});
    if (!best.found() || best.rank <= kWeakestDominantProcedureRank) return nullptr;
    return spell.procedureEpisodes[static_cast<size_t>(best.position)];
}

bool SpellBuilder::hasPncoCode(const TextList& diagnoses) const {
    return std::any_of(diagnoses.begin(), diagnoses.end(),
                       [this](const std::string& code) { return pnco_->lookup(code) != nullptr; });
}

void SpellBuilder::cleanDiagnoses(TextList& diagnoses, bool clearPnco) const {
    if (diagnoses.empty()) return;
    const std::string primary = diagnoses.front();
    for (size_t i = 1; i < diagnoses.size(); ++i)
        if (diagnoses[i] == primary) diagnoses[i].clear();
    if (!clearPnco) return;
    for (std::string& code : diagnoses)
        if (pnco_->lookup(code) != nullptr) code.clear();
}

bool SpellBuilder::apply(SpellRecord& spell) const {
    if (!ready_) return false;
    if (spell.episodes.empty()) {
        spell.addError(messageError("SPELL", "Zero episode spell"));
        return false;
    }
    EpisodeRecord& first = spell.episodes.front();
    EpisodeRecord* dominant = dominantByProcedure(spell);
    int32_t bestDiagnosisRank = dominant ? kDiagnosisHierarchyClosed : -1;

    copyItem(spell, "ADMIMETH", first, "ADMIMETH");
    copyItem(spell, "ADMISORC", first, "ADMISORC");
    copyItem(spell, "PSSCLASSPAT", first, "CLASSPAT");
    copyItem(spell, "PSSAge", first, "Age");

    if (const std::string* trauma = first.findValue("TraumaHRG"); trauma && !trauma->empty()) {
        dominant = &first;
        bestDiagnosisRank = kDiagnosisHierarchyClosed;
    }

    // The spell's diagnoses: the dominant episode's in front, the others
    // after the spell's own in episode order. Blocks put in front are
    // collected and laid out once, latest first.
    TextList& diagnoses = spell.arrayRef("Diagnosis");
    std::vector<const TextList*> frontBlocks;
    TextList appended;
    bool pnco = false;
    int64_t duration = 0, durationValue = 0, criticalCareDays = 0;
    TextList* spellUnbundled = nullptr;  // made by the first episode that has any
    for (EpisodeRecord& episode : spell.episodes) {
        if (const TextList* unbundled = episode.findArray("UnbundledHRG")) {
            if (spellUnbundled == nullptr) spellUnbundled = &spell.arrayRef("UnbundledHRG");
            spellUnbundled->insert(spellUnbundled->end(), unbundled->begin(), unbundled->end());
        }

        static const TextList kNoDiagnoses;
        const TextList* found = episode.findArray("Diagnosis");
        const TextList& episodeDiagnoses = found ? *found : kNoDiagnoses;
        if (episodeDiagnoses.empty()) {
            if (diagnoses.empty() && frontBlocks.empty() && appended.empty()) appended.emplace_back();
        } else {
            bool inFront = &episode == dominant;
            if (bestDiagnosisRank < kDiagnosisHierarchyClosed) {
                const ListedValue* rank = diagnosisHierarchy_->lookup(episodeDiagnoses.front());
                if (rank != nullptr && rank->value > bestDiagnosisRank) {
                    dominant = &episode;
                    bestDiagnosisRank = rank->value;
                    inFront = true;
                }
            }
            if (inFront)
                frontBlocks.push_back(&episodeDiagnoses);
            else
                appended.insert(appended.end(), episodeDiagnoses.begin(), episodeDiagnoses.end());
        }

        if (!pnco) pnco = episodeDiagnoses.empty() || !hasPncoCode(episodeDiagnoses);

        duration += wholeNumberOf(episode, "EpiDur");
        durationValue += wholeNumberOf(episode, "EpiDurValue");
        criticalCareDays += wholeNumberOf(episode, "CRITICALCAREDAYS");
    }

    TextList assembled;
    size_t assembledSize = diagnoses.size() + appended.size();
    for (const TextList* block : frontBlocks) assembledSize += block->size();
    assembled.reserve(assembledSize);
    for (auto block = frontBlocks.rbegin(); block != frontBlocks.rend(); ++block)
        assembled.insert(assembled.end(), (*block)->begin(), (*block)->end());
    assembled.insert(assembled.end(), std::make_move_iterator(diagnoses.begin()),
                     std::make_move_iterator(diagnoses.end()));
    assembled.insert(assembled.end(), std::make_move_iterator(appended.begin()),
                     std::make_move_iterator(appended.end()));
    diagnoses = std::move(assembled);

    if (!dominant) dominant = &first;
    EpisodeRecord& dominantEpisode = *dominant;
    dominantEpisode.setValue("SpellReportFlag", "1");
    for (const char* name : {"Age", "SEX", "CLASSPAT", "MAINSPEF", "TRETSPEF", "NEOCARE"})
        copyItem(spell, name, dominantEpisode, name);
    const TextList* dominantDiagnoses = dominantEpisode.findArray("Diagnosis");
    if (dominantDiagnoses && !dominantDiagnoses->empty()) {
        addValue(spell, "PDiag", dominantDiagnoses->front());
        if (dominantDiagnoses->size() > 1) addValue(spell, "SDiag", (*dominantDiagnoses)[1]);
    }
    const EpisodeRecord& last = spell.episodes.back();
    copyItem(spell, "DISMETH", last, "DISMETH");
    copyItem(spell, "DISDEST", last, "DISDEST");

    cleanDiagnoses(diagnoses, pnco);

    spell.setValue("EpiDur", formatInteger(clamp32(duration)));
    spell.setValue("SpellEpiDurValue", formatInteger(clamp32(durationValue)));
    spell.setValue("CRITICALCAREDAYS", formatInteger(clamp32(criticalCareDays)));
    const std::string* patientClass = spell.findValue("CLASSPAT");
    const bool zeroDayOrdinary = clamp32(duration) == 0 && patientClass && *patientClass == "1";
    spell.setValue("SpellReportingEpiDur", zeroDayOrdinary ? std::string("1") : spell.valueRef("EpiDur"));
    return true;
}

}  // namespace casemix
