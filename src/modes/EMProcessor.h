#pragma once
// Emergency medicine attendances: the pairs of one investigation and one
// treatment are tried against the combination rule sets, the HRG that sorts
// first wins, and the patient group may then replace it.

#include <memory>
#include <optional>

#include "grouping/EpisodeValidator.h"
#include "modes/EmPairTable.h"
#include "modes/EmPatientGroup.h"
#include "grouping/IModeProcessor.h"
#include "rules/RuleEngine.h"
#include "reference/Trigger.h"

namespace casemix {

class EMProcessor : public ModeProcessorBase {
public:
    EMProcessor() : ModeProcessorBase("EM", "Emergency Medicine (EM)", 1, true) {}
    bool prepare(const ReferenceDatabase& database) override;
    // Always true: every outcome is carried by the records.
    bool process(SpellRecord& spell) const override;

    // An attendance with few pairs is searched pair by pair, one with many by
    // its distinct pairs. This fixes one search for all, true for every pair
    // and false for distinct pairs, to check that both give the same results.
    void searchEveryPair(bool every) { everyPair_ = every; }

private:
    bool checkAttendance(EpisodeRecord& attendance, TextList& investigations, TextList& treatments) const;
    void groupByPairs(EpisodeRecord& attendance, const TextList& investigations, const TextList& treatments,
                      std::string& hrg) const;

    const TriggerCodeMap* combinations_ = nullptr;
    EmPairTable pairs_;
    std::unique_ptr<EpisodeValidator> validator_;
    // Whether every field rule was added, so that the fields may be passed by position.
    bool everyRuleAdded_ = false;
    std::optional<bool> everyPair_;  // none: chosen by the attendance's number of pairs
    RuleEngine engine_;
    EmPatientGroup patientGroup_;
};

}  // namespace casemix
