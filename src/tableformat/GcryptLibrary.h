#pragma once
// libgcrypt must be told its version once before use; a host that already
// initialised it is left as it is. True when the library can be used.

namespace casemix {

bool gcryptReady();

}  // namespace casemix
