#pragma once
// Neonatal critical care: a stay as one record per day. Each day gets its
// weight band, is checked, receives the activity codes its circumstances
// imply, and is grouped by its dominant activity code.

#include <memory>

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

private:
    // Prepared far enough to group: a day cannot succeed otherwise.
    bool ready() const { return validator_ != nullptr && hierarchy_.ready(); }
    bool checkDay(EpisodeRecord& day) const;
    void processDay(EpisodeRecord& day) const;

    std::unique_ptr<EpisodeValidator> validator_;
    const ReferenceDatabase* database_ = nullptr;
    RuleEngine engine_;
    NccHierarchy hierarchy_;
};

}  // namespace casemix
