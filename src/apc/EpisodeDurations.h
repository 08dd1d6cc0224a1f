#pragma once
// An episode's durations: "EpiDurValue" (its length as received), "EpiDur"
// (net of critical care, rehabilitation and palliative care days),
// "EpiDurArray" for the rules, and "ReportingEpiDur".

#include "records/Records.h"

namespace casemix {

void applyEpisodeDurations(EpisodeRecord& episode);

}  // namespace casemix
