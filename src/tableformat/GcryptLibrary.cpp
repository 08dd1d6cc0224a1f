#include "tableformat/GcryptLibrary.h"

#include <gcrypt.h>

namespace casemix {

bool gcryptReady() {
    static const bool ready = [] {
        if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) return gcry_check_version(nullptr) != nullptr;
        return true;
    }();
    return ready;
}

}  // namespace casemix
