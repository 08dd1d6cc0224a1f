#pragma once

#include "plugin/IModeProcessor.h"

namespace casemix {

class PCCProcessor : public ModeProcessorBase {
public:
    PCCProcessor() : ModeProcessorBase("PCC", "Paediatric Critical Care (PCC)", 99, true) {}
    bool prepare(const ReferenceDatabase& database) override;
    bool process(SpellRecord& spell) const override;
};

}  // namespace casemix
