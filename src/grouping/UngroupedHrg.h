#pragma once
// The HRG of a record that cannot be grouped, the same in every mode.

namespace casemix {

inline constexpr const char* kUngroupedHrg = "UZ01Z";

}  // namespace casemix
