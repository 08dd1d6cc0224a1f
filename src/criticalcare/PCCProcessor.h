#pragma once
// Paediatric critical care: a stay as one record per day. Each day is
// checked, its activity codes and discharge method normalised, and it is
// grouped by its dominant activity code; the code "13" is honoured on at
// most seven days of the stay.

#include <memory>

#include "criticalcare/CriticalCareDates.h"
#include "criticalcare/PccHierarchy.h"
#include "grouping/EpisodeValidator.h"
#include "grouping/IModeProcessor.h"
#include "rules/RuleEngine.h"

namespace casemix {

class PCCProcessor : public ModeProcessorBase {
public:
    PCCProcessor() : ModeProcessorBase("PCC", "Paediatric Critical Care (PCC)", 99, true) {}
    bool prepare(const ReferenceDatabase& database) override;
    // Always true: every outcome is carried by the records.
    bool process(SpellRecord& spell) const override;

    // The items of one day that several steps read, each found once; null
    // for one absent when it was looked for. The records never move an item.
    struct DayItems {
        DayDates dates;
        TextList* activities = nullptr;
        std::string* dischargeMethod = nullptr;
    };

private:
    // What one call of process carries from day to day.
    struct StayCounters {
        int32_t daysWith13 = 0;
        int32_t run52 = 0;
        int32_t run53 = 0;
    };

    // Prepared far enough to group: a day cannot succeed otherwise.
    bool ready() const { return validator_ != nullptr && hierarchy_.ready(); }
    bool checkDay(EpisodeRecord& day, DayItems& items) const;
    void processDay(EpisodeRecord& day, StayCounters& counters) const;

    std::unique_ptr<EpisodeValidator> validator_;
    // Every validation rule was added, so each has its item in DayItems.
    bool everyRule_ = false;
    const ReferenceDatabase* database_ = nullptr;
    RuleEngine engine_;
    PccHierarchy hierarchy_;
};

}  // namespace casemix
