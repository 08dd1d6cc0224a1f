#pragma once
// The files a report page inlines, built into the program: Chart.js (from
// Debian's libjs-chart.js at build time), the report's script and its styles.
// A report therefore needs neither a network nor those files at run time.

#include <string_view>

namespace casemix::cli {

std::string_view chartJsScript();
std::string_view reportScript();
std::string_view reportStyle();

}  // namespace casemix::cli
