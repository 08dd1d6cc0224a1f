#pragma once
// Renal care records: validated, their virus markers gathered into
// "RenalBBV", and grouped by the rule sets that the modality selects.

#include <memory>

#include "grouping/EpisodeValidator.h"
#include "grouping/IModeProcessor.h"
#include "rules/RuleEngine.h"
#include "reference/Trigger.h"

namespace casemix {

class RenalProcessor : public ModeProcessorBase {
public:
    RenalProcessor() : ModeProcessorBase("NRD", "National Renal Dataset (NRD)", 1, true) {}
    bool prepare(const ReferenceDatabase& database) override;
    // False only when the mode was never prepared.
    bool process(SpellRecord& spell) const override;

private:
    // Normalises and validates the record, then gathers its virus markers;
    // modality is set when the check read the modality.
    bool checkRecord(EpisodeRecord& record, std::string*& modality) const;
    void groupByModality(EpisodeRecord& record, const std::string& modality) const;

    const ReferenceDatabase* database_ = nullptr;
    const TriggerCodeMap* modalities_ = nullptr;
    std::unique_ptr<EpisodeValidator> validator_;
    // Whether every field rule was added, so that the fields may be passed by position.
    bool everyRuleAdded_ = false;
    RuleEngine engine_;
};

}  // namespace casemix
