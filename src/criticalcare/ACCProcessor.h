#pragma once
// Adult critical care: one period per episode, validated, its ten day
// counts gathered into "ACCDays", grouped by unit function, and its length
// checked against the day counts.

#include <memory>

#include "criticalcare/AccDayCountStep.h"
#include "criticalcare/AccTriggerStep.h"
#include "grouping/EpisodeValidator.h"
#include "grouping/IModeProcessor.h"
#include "rules/RuleEngine.h"

namespace casemix {

class ACCProcessor : public ModeProcessorBase {
public:
    ACCProcessor() : ModeProcessorBase("ACC", "Adult Critical Care (ACC)", 1, true) {}
    bool prepare(const ReferenceDatabase& database) override;
    // Always true: every outcome is carried by the records.
    bool process(SpellRecord& spell) const override;

private:
    // Prepared far enough to group: a period cannot succeed otherwise.
    bool ready() const { return validator_ != nullptr && triggerStep_.prepared(); }
    void processPeriod(EpisodeRecord& episode) const;

    std::unique_ptr<EpisodeValidator> validator_;
    RuleEngine engine_;
    AccTriggerStep triggerStep_;
    AccDayCountStep dayCountStep_;
    const ReferenceDatabase* database_ = nullptr;
};

}  // namespace casemix
