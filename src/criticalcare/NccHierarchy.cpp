#include "criticalcare/NccHierarchy.h"
#include "rules/GroupingObserver.h"

#include "grouping/RankedCode.h"

#include <cstdint>

namespace casemix {

bool NccHierarchy::prepare(const RuleEngine& engine, const ReferenceDatabase& database) {
    reset();
    hierarchy_ = database.findCodeList("NCCHier");
    if (hierarchy_ == nullptr) return false;
    if (!activities_.prepare(engine, database, "NCC1", "CCAC")) return false;
    ready_ = true;
    return true;
}

void NccHierarchy::reset() {
    hierarchy_ = nullptr;
    activities_.reset();
    ready_ = false;
}

bool NccHierarchy::groupDay(EpisodeRecord& day, const TextList& codes) const {
    if (!ready_) return false;
    // Unlike the paediatric ranking, a rank of 0 dominates.
    const int32_t position = highestRanked(codes, *hierarchy_, RankSearch{-1, {}, size_t(-1), true}).position;
    if (day.observer != nullptr) [[unlikely]]
        day.observer->codesRanked(day, *hierarchy_, codes, position < 0 ? codes.size() : size_t(position));
    if (position < 0) return true;
    const std::string& dominant = codes[static_cast<size_t>(position)];
    day.setValue("DomCC", dominant);

    const TriggerCandidates triggers = activities_.find(dominant);
    writeGateValues(day, "CCAC", position);
    TriggerMatch match;
    const TriggerEntry* entry = activities_.match(day, triggers, true, match);
    if (entry == nullptr) return true;
    day.setValue("HRG", entry->hrg);
    const CompactText& error = entry->errorCode;
    if (error == "UZ11") {
        day.addError(indexedError("CCAC", dominant, position, UZ11, EpisodeSection));
    } else if (error == "UZ21") {
        day.addError(indexedError("CCAC", dominant, position, UZ21, EpisodeSection));
    } else if (error.starts_with("UZ")) {
        day.setValue("HRG_ERROR", error);
    }
    return true;
}

}  // namespace casemix
