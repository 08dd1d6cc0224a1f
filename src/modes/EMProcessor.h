#pragma once
// Emergency medicine attendances: the pairs of one investigation and one
// treatment are tried against the combination rule sets, the HRG that sorts
// first wins, and the patient group may then replace it.

#include <memory>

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

    // Tries every pair of every position, as the search did before it kept
    // to distinct pairs; for checking that both give the same results.
    void searchEveryPair(bool every) { searchEveryPair_ = every; }

private:
    bool checkAttendance(EpisodeRecord& attendance, TextList& investigations, TextList& treatments) const;
    void groupByPairs(EpisodeRecord& attendance, const TextList& investigations, const TextList& treatments,
                      std::string& hrg) const;

    const TriggerCodeMap* combinations_ = nullptr;
    EmPairTable pairs_;
    std::unique_ptr<EpisodeValidator> validator_;
    // Whether every field rule was added, so that the fields may be passed by position.
    bool everyRuleAdded_ = false;
    bool searchEveryPair_ = false;
    RuleEngine engine_;
    EmPatientGroup patientGroup_;
};

}  // namespace casemix
