#pragma once

#include "plugin/IModeProcessor.h"

namespace casemix {

class NCCProcessor : public ModeProcessorBase {
public:
    NCCProcessor() : ModeProcessorBase("NCC", "Neonatal Critical Care (NCC)", 99, true) {}
    bool prepare(const ReferenceDatabase& database) override;
    bool process(SpellRecord& spell) const override;
};

}  // namespace casemix
