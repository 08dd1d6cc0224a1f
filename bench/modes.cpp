// Grouping the requests of every mode through the published entry point,
// beside the floor of only parsing each request and writing the response it
// really gets. The plug-in is loaded as a host loads it, with the
// demonstration tables and their example requests, or with the synthetic
// tables named by CASEMIX_TABLES and the requests casemix tables synth wrote
// for them (CASEMIX_REQUESTS): a realistic mix of each mode, not one chosen
// request.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "BenchSupport.h"

namespace {

using casemix::bench::loadedPlugin;

constexpr uint32_t kBufferSize = 512 * 1024;
constexpr size_t kRequestsPerMode = 200;

std::vector<std::string> requestsOf(benchmark::State& state, const char* mode) {
    std::vector<std::string> requests = casemix::bench::modeRequests(mode, kRequestsPerMode);
    if (loadedPlugin().process == nullptr || requests.empty()) state.SkipWithError("plug-in not loaded or no requests");
    return requests;
}

void group(benchmark::State& state, const char* mode) {
    const std::vector<std::string> requests = requestsOf(state, mode);
    if (requests.empty()) return;
    const casemix::bench::ProcessFunction process = loadedPlugin().process;
    std::vector<char> buffer(kBufferSize);
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(process(0, requests[next].c_str(), buffer.data(), kBufferSize));
        next = next + 1 == requests.size() ? 0 : next + 1;
    }
    // Every request once more, which also covers them all when instructions
    // per call are counted with one iteration.
    size_t grouped = 0;
    for (const std::string& request : requests) {
        process(0, request.c_str(), buffer.data(), kBufferSize);
        grouped += std::string(buffer.data(), 16) == R"({"Success":true,)";
    }
    state.SetLabel(std::to_string(grouped) + " of " + std::to_string(requests.size()) + " grouped");
    state.SetItemsProcessed(state.iterations());
}

void parseAndWrite(benchmark::State& state, const char* mode) {
    const std::vector<std::string> requests = requestsOf(state, mode);
    if (requests.empty()) return;
    std::vector<char> buffer(kBufferSize);
    std::vector<rapidjson::Document> responses;
    responses.reserve(requests.size());
    for (const std::string& request : requests)
        responses.push_back(casemix::bench::responseOf(loadedPlugin().process, request, buffer));
    for (size_t i = 0; i < requests.size(); ++i) casemix::bench::parseAndWrite(requests[i], responses[i], buffer);
    size_t next = 0;
    for (auto _ : state) {
        casemix::bench::parseAndWrite(requests[next], responses[next], buffer);
        next = next + 1 == requests.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

// One attendance of state.range(0) investigations and as many treatments,
// valid codes of the demonstration tables given again and again: the pair
// search tries each distinct pair once, so the time grows with the length
// of the lists, not with the product of their lengths.
void longAttendance(benchmark::State& state) {
    if (casemix::bench::onSyntheticTables()) return state.SkipWithError("made for the demonstration tables' codes");
    if (!loadedPlugin().prepared) return state.SkipWithError("plug-in not prepared");
    const auto codes = static_cast<size_t>(state.range(0));
    static const char* const kTreatments[] = {"01", "02", "03", "04", "05", "06", "07",
                                              "08", "09", "10", "11", "12", "99"};
    std::string investigations, treatments;
    for (size_t i = 0; i < codes; ++i) {
        const std::string separator = i == 0 ? "" : ",";
        const unsigned investigation = 1 + unsigned(i % 24);
        investigations += separator + "\"" + (investigation < 10 ? "0" : "") + std::to_string(investigation) + "\"";
        treatments += separator + "\"" + kTreatments[i % 13] + "\"";
    }
    const std::string request = "{\"Group\":\"EM\",\"Spell\":{\"Id\":\"long\",\"Episodes\":[{\"Id\":\"1\",\"Age\":\"30\","
                                "\"AEPatGroup\":\"80\",\"Invest\":[" + investigations + "],\"Treat\":[" + treatments + "]}]}}";
    const casemix::bench::ProcessFunction process = loadedPlugin().process;
    std::vector<char> buffer(kBufferSize);
    for (auto _ : state) benchmark::DoNotOptimize(process(0, request.c_str(), buffer.data(), kBufferSize));
    state.SetItemsProcessed(state.iterations() * int64_t(codes));
}

BENCHMARK(longAttendance)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(group, APC, "APC");
BENCHMARK_CAPTURE(parseAndWrite, APC, "APC");
BENCHMARK_CAPTURE(group, ACC, "ACC");
BENCHMARK_CAPTURE(parseAndWrite, ACC, "ACC");
BENCHMARK_CAPTURE(group, PCC, "PCC");
BENCHMARK_CAPTURE(parseAndWrite, PCC, "PCC");
BENCHMARK_CAPTURE(group, NCC, "NCC");
BENCHMARK_CAPTURE(parseAndWrite, NCC, "NCC");
BENCHMARK_CAPTURE(group, NAC, "NAC");
BENCHMARK_CAPTURE(parseAndWrite, NAC, "NAC");
BENCHMARK_CAPTURE(group, EM, "EM");
BENCHMARK_CAPTURE(parseAndWrite, EM, "EM");
BENCHMARK_CAPTURE(group, NRD, "NRD");
BENCHMARK_CAPTURE(parseAndWrite, NRD, "NRD");

}  // namespace

BENCHMARK_MAIN();
