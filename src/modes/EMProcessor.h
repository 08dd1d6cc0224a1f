#pragma once

#include "plugin/IModeProcessor.h"

namespace casemix {

class EMProcessor : public ModeProcessorBase {
public:
    EMProcessor() : ModeProcessorBase("EM", "Emergency Medicine (EM)", 1, true) {}
    bool prepare(const ReferenceDatabase& database) override;
    bool process(SpellRecord& spell) const override;
};

}  // namespace casemix
