#pragma once
// An episode's durations: "EpiDurValue" (its length as received), "EpiDur"
// (net of critical care, rehabilitation and palliative care days),
// "EpiDurArray" for the rules, and "ReportingEpiDur".

#include "records/Records.h"

namespace casemix {

void applyEpisodeDurations(EpisodeRecord& episode);
// The same with the episode's "EpiDur" and "CLASSPAT" (nullptr: absent) as the caller holds them.
void applyEpisodeDurations(EpisodeRecord& episode, std::string& duration, const std::string* patientClass);

}  // namespace casemix
