#pragma once

#include "plugin/IModeProcessor.h"

namespace casemix {

class APCProcessor : public ModeProcessorBase {
public:
    APCProcessor() : ModeProcessorBase("APC", "Admitted Patient Care (APC)", 87, false) {}
    bool prepare(const ReferenceDatabase& database) override;
    bool process(SpellRecord& spell) const override;
};

}  // namespace casemix
