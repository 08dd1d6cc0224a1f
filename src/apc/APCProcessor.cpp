#include "apc/APCProcessor.h"

namespace casemix {

// Not built yet: the mode does not pretend to be ready.
bool APCProcessor::prepare(const ReferenceDatabase&) { return false; }
bool APCProcessor::process(SpellRecord&) const { return false; }

}  // namespace casemix
