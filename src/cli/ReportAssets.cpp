#include "cli/ReportAssets.h"

// Each file is assembled into read-only data between two labels; the paths
// come from the build (CASEMIX_CHARTJS_FILE, CASEMIX_REPORT_JS_FILE,
// CASEMIX_REPORT_CSS_FILE).
#define CASEMIX_EMBED(name, path)                                                        \
    __asm__(".section .rodata\n"                                                         \
            ".globl " #name "_start\n.hidden " #name "_start\n" #name "_start:\n"      \
            ".incbin \"" path "\"\n"                                                     \
            ".globl " #name "_end\n.hidden " #name "_end\n" #name "_end:\n"            \
            ".byte 0\n.previous\n");                                                     \
    extern "C" const char name##_start[];                                                \
    extern "C" const char name##_end[];

CASEMIX_EMBED(casemix_chartjs, CASEMIX_CHARTJS_FILE)
CASEMIX_EMBED(casemix_report_js, CASEMIX_REPORT_JS_FILE)
CASEMIX_EMBED(casemix_report_css, CASEMIX_REPORT_CSS_FILE)

namespace casemix::cli {

std::string_view chartJsScript() {
    return {casemix_chartjs_start, static_cast<size_t>(casemix_chartjs_end - casemix_chartjs_start)};
}
std::string_view reportScript() {
    return {casemix_report_js_start, static_cast<size_t>(casemix_report_js_end - casemix_report_js_start)};
}
std::string_view reportStyle() {
    return {casemix_report_css_start, static_cast<size_t>(casemix_report_css_end - casemix_report_css_start)};
}

}  // namespace casemix::cli
