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
#include "plugin/IModeProcessor.h"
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
    void addEpisodeRules(EpisodeValidator& validator) const;
    bool checkEpisode(EpisodeRecord& episode) const;
    bool groupEpisode(EpisodeRecord& episode) const;
    void groupOneEpisodeSpell(SpellRecord& spell) const;
    void groupSpell(SpellRecord& spell, bool allGrouped) const;

    std::unique_ptr<EpisodeValidator> episodeValidator_;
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
