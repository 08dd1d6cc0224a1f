#pragma once
// Neonatal critical care: a stay as one record per day. Each day gets its
// weight band, is checked, receives the activity codes its circumstances
// imply, and is grouped by its dominant activity code.

#include <memory>

#include "criticalcare/CriticalCareDates.h"
#include "criticalcare/NccHierarchy.h"
#include "grouping/EpisodeValidator.h"
#include "grouping/IModeProcessor.h"
#include "rules/RuleEngine.h"

namespace casemix {

class NCCProcessor : public ModeProcessorBase {
public:
    NCCProcessor() : ModeProcessorBase("NCC", "Neonatal Critical Care (NCC)", 99, true) {}
    bool prepare(const ReferenceDatabase& database) override;
    // Always true: every outcome is carried by the records.
    bool process(SpellRecord& spell) const override;

    // The items of one day that several steps read, each found once; null
    // for one absent when it was looked for. The records never move an item.
    struct DayItems {
        std::string* band = nullptr;
        TextList* activities = nullptr;
        DayDates dates;
        std::string* dischargeMethod = nullptr;
        std::string* age = nullptr;
        std::string* unitFunction = nullptr;
        std::string* gestation = nullptr;
    };

private:
    // Prepared far enough to group: a day cannot succeed otherwise.
    bool ready() const { return validator_ != nullptr && hierarchy_.ready(); }
    bool checkDay(EpisodeRecord& day, DayItems& items) const;
    void processDay(EpisodeRecord& day) const;

    std::unique_ptr<EpisodeValidator> validator_;
    // Every validation rule was added, so each has its item in DayItems.
    bool everyRule_ = false;
    const ReferenceDatabase* database_ = nullptr;
    RuleEngine engine_;
    NccHierarchy hierarchy_;
};

}  // namespace casemix
