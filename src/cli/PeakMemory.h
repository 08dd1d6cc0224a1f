#pragma once
// The most memory the process has held so far, for the run reports.

namespace casemix::cli {

// Peak resident set size in MiB.
double peakMemoryMiB();

}  // namespace casemix::cli
