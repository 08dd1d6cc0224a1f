#include "criticalcare/PccHierarchy.h"
#include "rules/GroupingObserver.h"

#include "grouping/RankedCode.h"

#include <string_view>

namespace casemix {
namespace {

constexpr const char* kLongRunHrg = "XB06Z";
// Days of a run grouped as they stand; the next one takes the long-stay code.
constexpr int32_t kDaysBeforeLongStay = 90;
constexpr size_t kRefinementKeyLength = 4;  // bytes of the first HRG that select its refinement

}  // namespace

bool PccHierarchy::prepare(const RuleEngine& engine, const ReferenceDatabase& database) {
    reset();
    hierarchy_ = database.findCodeList("PCCHier");
    if (hierarchy_ == nullptr) return false;
    if (!activities_.prepare(engine, database, "PCC1", "CCAC")) return false;
    if (!refinements_.prepare(engine, database, "PCC2", "HRG6")) return false;
    ready_ = true;
    return true;
}

void PccHierarchy::reset() {
    hierarchy_ = nullptr;
    activities_.reset();
    refinements_.reset();
    ready_ = false;
}

std::string* PccHierarchy::markDominant(EpisodeRecord& day, const TextList& codes, int32_t& position) const {
    // A code must rank above 0 to dominate.
    const RankedCode best = highestRanked(codes, *hierarchy_, RankSearch{0, {}, size_t(-1), true});
    if (day.observer != nullptr) [[unlikely]]
        day.observer->codesRanked(day, *hierarchy_, codes, best.found() ? size_t(best.position) : codes.size());
    if (!best.found()) return nullptr;
    position = best.position;
    std::string& dominant = day.valueRef("DomCC");
    dominant = codes[static_cast<size_t>(best.position)];
    return &dominant;
}

void PccHierarchy::apply(EpisodeRecord& day, const std::string& dominant, int32_t position) const {
    const TriggerCandidates triggers = activities_.find(dominant);
    // The rules read the gate whether or not the code has rule sets.
    writeGateValues(day, "Procedure", position);
    TriggerMatch match;
    const TriggerEntry* entry = activities_.match(day, triggers, true, match);
    if (entry == nullptr) return;
    day.setValue("HRG", entry->hrg);
    if (entry->errorCode.starts_with("UZ")) day.setValue("HRG_ERROR", entry->errorCode);

    const std::string refinementKey(entry->hrg.substr(0, kRefinementKeyLength));
    const TriggerEntry* refined = refinements_.match(day, refinementKey, true, match);
    if (refined != nullptr) day.setValue("HRG", refined->hrg);
}

void PccHierarchy::extendRun(EpisodeRecord& day, TextList& codes, const std::string& hrg,
                             const std::string& dominant, int32_t& position, int32_t& run, const char* code,
                             const char* longStayCode) const {
    if (hrg != kLongRunHrg || dominant != code) {
        run = 0;
        return;
    }
    ++run;
    if (run <= kDaysBeforeLongStay) return;
    for (std::string& activity : codes)
        if (activity == code) activity = longStayCode;
    if (const std::string* regrouped = markDominant(day, codes, position)) apply(day, *regrouped, position);
}

bool PccHierarchy::groupDay(EpisodeRecord& day, TextList& codes, int32_t& run52, int32_t& run53) const {
    if (!ready_) return false;
    int32_t position = 0;
    // A day without a dominant code is not grouped and leaves the runs as they are.
    const std::string* dominant = markDominant(day, codes, position);
    if (dominant == nullptr) return true;
    apply(day, *dominant, position);
    // Both runs read the day's current items: a regrouping by the first shows in the second.
    const std::string& hrg = day.valueRef("HRG");
    extendRun(day, codes, hrg, *dominant, position, run52, "52", "57");
    extendRun(day, codes, hrg, *dominant, position, run53, "53", "58");
    return true;
}

}  // namespace casemix
