#pragma once

#include "plugin/IModeProcessor.h"

namespace casemix {

class ACCProcessor : public ModeProcessorBase {
public:
    ACCProcessor() : ModeProcessorBase("ACC", "Adult Critical Care (ACC)", 1, true) {}
    bool prepare(const ReferenceDatabase& database) override;
    bool process(SpellRecord& spell) const override;
};

}  // namespace casemix
