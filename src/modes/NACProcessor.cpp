#include "modes/NACProcessor.h"

namespace casemix {

// Not built yet: the mode does not pretend to be ready.
bool NACProcessor::prepare(const ReferenceDatabase&) { return false; }
bool NACProcessor::process(SpellRecord&) const { return false; }

}  // namespace casemix
