#include "modes/RenalProcessor.h"

namespace casemix {

// Not built yet: the mode does not pretend to be ready.
bool RenalProcessor::prepare(const ReferenceDatabase&) { return false; }
bool RenalProcessor::process(SpellRecord&) const { return false; }

}  // namespace casemix
