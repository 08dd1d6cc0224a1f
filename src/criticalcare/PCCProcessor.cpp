#include "criticalcare/PCCProcessor.h"

namespace casemix {

// Not built yet: the mode does not pretend to be ready.
bool PCCProcessor::prepare(const ReferenceDatabase&) { return false; }
bool PCCProcessor::process(SpellRecord&) const { return false; }

}  // namespace casemix
