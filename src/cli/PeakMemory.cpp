#include "cli/PeakMemory.h"

#include <sys/resource.h>

namespace casemix::cli {

double peakMemoryMiB() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0.0;
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

}  // namespace casemix::cli
