#pragma once
// The length of an adult critical care period and whether its day counts
// fit it: "Calc_CC_Days" counts the first and the last day, and "Flag" is
// raised (never cleared) for an unusable period or day counts that exceed it.

#include "records/Records.h"

namespace casemix {

class AccDayCountStep {
public:
    void apply(EpisodeRecord& episode) const;
};

}  // namespace casemix
