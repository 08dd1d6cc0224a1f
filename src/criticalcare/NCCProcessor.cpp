#include "criticalcare/NCCProcessor.h"

namespace casemix {

// Not built yet: the mode does not pretend to be ready.
bool NCCProcessor::prepare(const ReferenceDatabase&) { return false; }
bool NCCProcessor::process(SpellRecord&) const { return false; }

}  // namespace casemix
