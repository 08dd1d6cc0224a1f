#pragma once

#include "plugin/IModeProcessor.h"

namespace casemix {

class NACProcessor : public ModeProcessorBase {
public:
    NACProcessor() : ModeProcessorBase("NAC", "Non-Admitted Consultations (NAC)", 1, true) {}
    bool prepare(const ReferenceDatabase& database) override;
    bool process(SpellRecord& spell) const override;
};

}  // namespace casemix
