// Grouping throughput of the emergency medicine and renal modes through the
// published entry point, beside the floor of only parsing each request and
// writing a response of the same size. The requests are the example files;
// the plug-in is loaded as a host loads it, with the demonstration tables
// (or the synthetic ones named by CASEMIX_TABLES, with requests made for them).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"

namespace {

using casemix::bench::loadedPlugin;

constexpr uint32_t kBufferSize = 64 * 1024;

std::vector<std::string> exampleRequests(const char* mode) {
    if (casemix::bench::onSyntheticTables())
        return casemix::bench::syntheticRequests(std::string(mode) == "em" ? "EM" : "NRD", 100, 1);
    std::vector<std::string> requests;
    std::ifstream in(std::string(CASEMIX_SOURCE_DIR) + "/examples/" + mode + ".jsonl");
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) requests.push_back(line);
    }
    return requests;
}

bool ready(benchmark::State& state, const std::vector<std::string>& requests) {
    if (loadedPlugin().prepared && !requests.empty()) return true;
    state.SkipWithError("plug-in not prepared or no example requests");
    return false;
}

void processRequests(benchmark::State& state, const char* mode) {
    const std::vector<std::string> requests = exampleRequests(mode);
    if (!ready(state, requests)) return;
    const casemix::bench::ProcessFunction process = loadedPlugin().process;
    std::vector<char> buffer(kBufferSize);
    size_t next = 0;
    for (auto _ : state) {
        const uint32_t written = process(0, requests[next].c_str(), buffer.data(), kBufferSize);
        benchmark::DoNotOptimize(written);
        next = next + 1 == requests.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

// The same requests parsed, and the response each one really gets written again.
void parseAndWrite(benchmark::State& state, const char* mode) {
    const std::vector<std::string> requests = exampleRequests(mode);
    if (!ready(state, requests)) return;
    std::vector<char> buffer(kBufferSize);
    std::vector<rapidjson::Document> responses;
    responses.reserve(requests.size());
    for (const std::string& request : requests)
        responses.push_back(casemix::bench::responseOf(loadedPlugin().process, request, buffer));
    size_t next = 0;
    for (auto _ : state) {
        casemix::bench::parseAndWrite(requests[next], responses[next], buffer);
        next = next + 1 == requests.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(processRequests, NRD, "nrd");
BENCHMARK_CAPTURE(parseAndWrite, NRD, "nrd");
BENCHMARK_CAPTURE(processRequests, EM, "em");
BENCHMARK_CAPTURE(parseAndWrite, EM, "em");

}  // namespace

BENCHMARK_MAIN();
