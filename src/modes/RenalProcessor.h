#pragma once

#include "plugin/IModeProcessor.h"

namespace casemix {

class RenalProcessor : public ModeProcessorBase {
public:
    RenalProcessor() : ModeProcessorBase("NRD", "National Renal Dataset (NRD)", 1, true) {}
    bool prepare(const ReferenceDatabase& database) override;
    bool process(SpellRecord& spell) const override;
};

}  // namespace casemix
