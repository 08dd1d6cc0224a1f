#pragma once
// Outpatient attendances: validated, procedure codes combined and unbundled,
// palliative care added, then one attendance HRG chosen from the procedure
// HRG, the "X62" codes, the default rule set or the fixed consultation HRGs.

#include <memory>

#include "grouping/EpisodeValidator.h"
#include "grouping/ProcedureCodeCombination.h"
#include "grouping/ProcedureComponent.h"
#include "modes/NacGrouping.h"
#include "modes/NacPalliativeCare.h"
#include "modes/NacUnbundling.h"
#include "grouping/IModeProcessor.h"
#include "rules/CodeDeleteLogic.h"
#include "rules/RuleEngine.h"

namespace casemix {

class NACProcessor : public ModeProcessorBase {
public:
    NACProcessor() : ModeProcessorBase("NAC", "Non-Admitted Consultations (NAC)", 1, true) {}
    NACProcessor(const NACProcessor&) = delete;  // the components point at the engine and code deletion
    NACProcessor& operator=(const NACProcessor&) = delete;

    bool prepare(const ReferenceDatabase& database) override;
    // False only when never prepared.
    bool process(SpellRecord& spell) const override;

private:
    bool checkAttendance(EpisodeRecord& attendance) const;
    // True when the attendance was grouped without fault.
    bool groupAttendance(EpisodeRecord& attendance) const;
    bool prepareComponents(const ReferenceDatabase& database);

    std::unique_ptr<EpisodeValidator> validator_;
    RuleEngine engine_;
    CodeDeleteLogic codeDeletion_;
    ProcedureCodeCombination combination_;
    NacUnbundling unbundling_;
    NacPalliativeCare palliativeCare_;
    ProcedureComponent procedureComponent_;
    NacGrouping grouping_;
    const ReferenceDatabase* database_ = nullptr;
    // False after a preparation that failed part-way: no attendance is then a success.
    bool ready_ = false;
};

}  // namespace casemix
