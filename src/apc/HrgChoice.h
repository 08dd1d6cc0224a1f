#pragma once
// Chooses a record's HRG among the candidates of the grouping components,
// with the grouping method flag that names where it came from.

#include "grouping/UngroupedHrg.h"
#include "records/Records.h"

namespace casemix {

// Trauma, burns, procedure, global exception, diagnosis: the first non-empty
// candidate wins, unless any candidate is an error HRG or the record has an
// error entry; a record left without an HRG gets "UZ01Z" with flag "U".
void chooseHrg(EpisodeRecord& record);

// Gives the record the ungrouped HRG and its grouping method flag "U".
void markUngrouped(EpisodeRecord& record);
// Whether the record holds the HRG of an ungroupable record.
bool isUngrouped(const EpisodeRecord& record);

}  // namespace casemix
