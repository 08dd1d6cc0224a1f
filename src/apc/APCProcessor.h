#pragma once
// Admitted patient care: validates and groups every consultant episode of a
// hospital spell, then builds the spell from its episodes and groups it too.

#include <memory>

#include "apc/PalliativeCareComponent.h"
#include "apc/SpellBuilder.h"
#include "apc/SpellValidator.h"
#include "apc/TrimpointComponent.h"
#include "apc/UnbundledHrgComponent.h"
#include "grouping/BurnsComponent.h"
#include "grouping/ComorbidityList.h"
#include "grouping/DiagnosisComponent.h"
#include "grouping/EpisodeValidator.h"
#include "grouping/GlobalException.h"
#include "grouping/ProcedureCodeCombination.h"
#include "grouping/ProcedureComponent.h"
#include "grouping/ProgrammeBudgetingCategory.h"
#include "grouping/TraumaComponent.h"
#include "grouping/IModeProcessor.h"
#include "rules/CodeDeleteLogic.h"
#include "rules/RuleEngine.h"

namespace casemix {

class APCProcessor : public ModeProcessorBase {
public:
    APCProcessor() : ModeProcessorBase("APC", "Admitted Patient Care (APC)", 87, false) {}
    bool prepare(const ReferenceDatabase& database) override;
    // Always true: every outcome is carried by the records.
    bool process(SpellRecord& spell) const override;

private:
    // An episode's items that its check reads and later steps use again;
    // references into a record stay valid while items are added to it. The
    // fields are read only when every field rule was added (nullptr otherwise).
    struct CheckedItems {
        TextList* diagnoses = nullptr;
        TextList* procedures = nullptr;
        std::string* age = nullptr;
        std::string* patientClass = nullptr;
        std::string* admissionMethod = nullptr;
        std::string* specialty = nullptr;
        std::string* duration = nullptr;
        std::string* reportFlag = nullptr;  // "SpellReportFlag", written by grouping
    };

    // False when a rule's list is missing (the other rules are added).
    bool addEpisodeRules(EpisodeValidator& validator) const;
    bool checkEpisode(EpisodeRecord& episode, CheckedItems& items) const;
    bool groupEpisode(EpisodeRecord& episode, CheckedItems& items) const;
    void groupOneEpisodeSpell(SpellRecord& spell, const CheckedItems& items) const;
    void groupSpell(SpellRecord& spell, bool allGrouped) const;

    std::unique_ptr<EpisodeValidator> episodeValidator_;
    // Then the positions of the field rules are known and the check can take fields read already.
    bool everyEpisodeRuleAdded_ = false;
    std::unique_ptr<SpellValidator> spellValidator_;
    CodeDeleteLogic codeDelete_;
    ProcedureCodeCombination codeCombination_;
    UnbundledHrgComponent unbundled_;
    PalliativeCareComponent palliativeCare_;
    RuleEngine engine_;
    ComorbidityList comorbidities_;
    TraumaComponent trauma_;
    BurnsComponent burns_;
    GlobalException globalException_;
    ProgrammeBudgetingCategory episodeCategory_;
    ProcedureComponent procedure_;
    DiagnosisComponent diagnosis_;
    SpellBuilder spellBuilder_;
    ProgrammeBudgetingCategory spellCategory_;
    TrimpointComponent trimpoints_;
    const ReferenceDatabase* database_ = nullptr;
    // True only after every preparation step succeeded: the components after a
    // failed step find nothing, so no episode may then count as grouped.
    bool ready_ = false;
};

}  // namespace casemix
