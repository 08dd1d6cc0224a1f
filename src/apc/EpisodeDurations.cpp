#include "apc/EpisodeDurations.h"

#include "records/Numbers.h"

namespace casemix {

void applyEpisodeDurations(EpisodeRecord& episode) {
    std::string& duration = episode.valueRef("EpiDur");
    applyEpisodeDurations(episode, duration, episode.findValue("CLASSPAT"));
}

void applyEpisodeDurations(EpisodeRecord& episode, std::string& duration, const std::string* patientClass) {
    episode.setValue("EpiDurValue", duration);
    const std::string& criticalCare = episode.valueRef("CRITICALCAREDAYS");
    const std::string& rehabilitation = episode.valueRef("REHABILITATIONDAYS");
    const std::string& palliativeCare = episode.valueRef("SPCDAYS");

    int64_t net = int64_t{leadingWholeNumber(duration)} - leadingWholeNumber(criticalCare) -
                  leadingWholeNumber(rehabilitation) - leadingWholeNumber(palliativeCare);
    if (net < 0) net = 0;
    duration = formatInteger(clamp32(net));

    TextList& durations = episode.arrayRef("EpiDurArray");
    durations.reserve(durations.size() + 4);
    durations.push_back(duration);
    durations.push_back(criticalCare);
    durations.push_back(rehabilitation);
    durations.push_back(palliativeCare.empty() ? std::string("0") : palliativeCare);

    // A zero-day ordinary admission still reports one day.
    episode.setValue("ReportingEpiDur", net == 0 && patientClass && *patientClass == "1" ? std::string("1") : duration);
}

}  // namespace casemix
