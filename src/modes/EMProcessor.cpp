#include "modes/EMProcessor.h"

namespace casemix {

// Not built yet: the mode does not pretend to be ready.
bool EMProcessor::prepare(const ReferenceDatabase&) { return false; }
bool EMProcessor::process(SpellRecord&) const { return false; }

}  // namespace casemix
