#include "criticalcare/ACCProcessor.h"

namespace casemix {

// Not built yet: the mode does not pretend to be ready.
bool ACCProcessor::prepare(const ReferenceDatabase&) { return false; }
bool ACCProcessor::process(SpellRecord&) const { return false; }

}  // namespace casemix
