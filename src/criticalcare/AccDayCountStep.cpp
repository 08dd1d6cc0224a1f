#include "criticalcare/AccDayCountStep.h"

#include "criticalcare/CriticalCareDates.h"
#include "records/Numbers.h"

namespace casemix {
namespace {

constexpr int32_t kNoPeriod = -1;

// The period in days, both ends included; kNoPeriod without two usable dates.
int32_t periodDays(const EpisodeRecord& episode) {
    const std::string* start = episode.findValue("CC_Start_Date");
    const std::string* discharge = episode.findValue("CC_Discharge_Date");
    if (start == nullptr || discharge == nullptr || start->empty() || discharge->empty()) return kNoPeriod;
    const int32_t difference = daysBetween(*start, *discharge);
    return difference < 0 ? kNoPeriod : clamp32(int64_t{difference} + 1);
}

// The day counts are read as they stand; a count the episode lacks is added empty.
int32_t sumOfCounts(EpisodeRecord& episode, const char* first, const char* second) {
    const int64_t a = leadingWholeNumber(episode.valueRef(first));
    const int64_t b = leadingWholeNumber(episode.valueRef(second));
    return clamp32(a + b);
}

}  // namespace

void AccDayCountStep::apply(EpisodeRecord& episode) const {
    const int32_t days = periodDays(episode);
    if (days == kNoPeriod) episode.setValue("Flag", "F");
    const int32_t criticalCareLevels = sumOfCounts(episode, "CCL2D", "CCL3D");
    const int32_t respiratorySupport = sumOfCounts(episode, "BRSD", "ARSD");
    // Three independent tests: each may raise the flag on its own.
    if (days < criticalCareLevels) episode.setValue("Flag", "F");
    if (days < respiratorySupport) episode.setValue("Flag", "F");
    if (criticalCareLevels < respiratorySupport) episode.setValue("Flag", "F");
    episode.setValue("Calc_CC_Days", formatInteger(days));
}

}  // namespace casemix
