// Grouping a 99-day paediatric and a 99-day neonatal critical care stay
// through the published entry point, beside the floor of only parsing the
// same request and writing its response again. The plug-in is loaded as a
// host loads it, with the demonstration tables (or the synthetic ones named
// by CASEMIX_TABLES, with stays made for them).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchSupport.h"

namespace {

using casemix::bench::ProcessFunction;

constexpr uint32_t kBufferSize = 256 * 1024;
constexpr int kStayDays = 99;

// Each stay is checked below by its own response.
ProcessFunction processEntry() { return casemix::bench::loadedPlugin().process; }

// Dates of consecutive days from 1 January 2020 (a leap year), as the host sends them.
std::string dayDate(int offset) {
    static const int kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int month = 0;
    int day = offset;
    while (day >= kMonthDays[month]) day -= kMonthDays[month++];
    char text[32];  // room for any int, so the compiler sees no truncation
    std::snprintf(text, sizeof text, "2020%02d%02d", month + 1, day + 1);
    return text;
}

std::string stayRequest(const char* mode, const std::string& dayTemplate) {
    std::string request = std::string("{\"Group\":\"") + mode + "\",\"Spell\":{\"Id\":\"stay\",\"Episodes\":[";
    const std::string discharge = dayDate(kStayDays - 1);
    for (int d = 0; d < kStayDays; ++d) {
        if (d > 0) request += ',';
        request += "{\"Id\":\"" + std::to_string(d + 1) + "\",\"CCDate\":\"" + dayDate(d) + "\",\"DISDATE\":\"" +
                   discharge + "\"," + dayTemplate + "}";
    }
    return request + "]}}";
}

// Every day a long run of "52" with a ventilation procedure; the run passes 90 days.
std::string paediatricStay() {
    if (casemix::bench::onSyntheticTables()) return casemix::bench::syntheticRequests("PCC", 1, kStayDays).front();
    return stayRequest("PCC", "\"PROCODET\":\"RXX\",\"DISMETH\":\"4\",\"PCC_CCUF\":\"01\",\"CCAC\":[\"52\",\"01\"],"
                              "\"Procedure\":[\"e851\"]");
}

// A preterm baby: every day gains the derived code "09".
std::string neonatalStay() {
    if (casemix::bench::onSyntheticTables()) return casemix::bench::syntheticRequests("NCC", 1, kStayDays).front();
    return stayRequest("NCC", "\"PROCODET\":\"RXX\",\"NCC_CCUF\":\"01\",\"Age_days\":\"5\",\"DISMETH\":\"1\","
                              "\"GestLen\":\"30\",\"PerWt\":\"1.250\",\"CCAC\":[\"10\",\"03\"]");
}

// Skips the benchmark unless the stay groups cleanly end to end.
bool groupsCleanly(benchmark::State& state, const std::string& request, std::vector<char>& buffer) {
    const ProcessFunction process = processEntry();
    if (process == nullptr) {
        state.SkipWithError("plug-in not loaded");
        return false;
    }
    const uint32_t written = process(0, request.c_str(), buffer.data(), kBufferSize);
    if (written == 0 || written > kBufferSize || std::strncmp(buffer.data(), "{\"Success\":true", 15) != 0) {
        state.SkipWithError("the stay does not group cleanly: is the mode prepared?");
        return false;
    }
    return true;
}

void processStay(benchmark::State& state, const std::string& request) {
    std::vector<char> buffer(kBufferSize);
    if (!groupsCleanly(state, request, buffer)) return;
    const ProcessFunction process = processEntry();
    for (auto _ : state) benchmark::DoNotOptimize(process(0, request.c_str(), buffer.data(), kBufferSize));
    state.SetItemsProcessed(state.iterations() * kStayDays);
    state.SetLabel("items are days");
}

// What any grouping of the stay costs at least: the request parsed and the
// response it really gets written again from a parsed copy.
void parseAndWriteStay(benchmark::State& state, const std::string& request) {
    std::vector<char> buffer(kBufferSize);
    if (!groupsCleanly(state, request, buffer)) return;
    rapidjson::Document response;
    response.Parse(buffer.data());
    for (auto _ : state) casemix::bench::parseAndWrite(request, response, buffer);
    state.SetItemsProcessed(state.iterations() * kStayDays);
    state.SetLabel("items are days");
}

BENCHMARK_CAPTURE(processStay, PCC_99_days, paediatricStay());
BENCHMARK_CAPTURE(parseAndWriteStay, PCC_99_days, paediatricStay());
BENCHMARK_CAPTURE(processStay, NCC_99_days, neonatalStay());
BENCHMARK_CAPTURE(parseAndWriteStay, NCC_99_days, neonatalStay());

}  // namespace

BENCHMARK_MAIN();
