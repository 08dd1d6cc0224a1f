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

// One attendance of state.range(0) investigations and as many treatments,
// valid codes of the demonstration tables given again and again: the pair
// search tries each distinct pair once, so the time grows with the length
// of the lists, not with the product of their lengths.
void longAttendance(benchmark::State& state) {
    if (casemix::bench::onSyntheticTables()) {
        state.SkipWithError("made for the demonstration tables' codes");
        return;
    }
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
    if (!ready(state, {request})) return;
    const casemix::bench::ProcessFunction process = loadedPlugin().process;
    std::vector<char> buffer(kBufferSize);
    for (auto _ : state) benchmark::DoNotOptimize(process(0, request.c_str(), buffer.data(), kBufferSize));
    state.SetItemsProcessed(state.iterations() * int64_t(codes));
}

BENCHMARK(longAttendance)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(processRequests, NRD, "nrd");
BENCHMARK_CAPTURE(parseAndWrite, NRD, "nrd");
BENCHMARK_CAPTURE(processRequests, EM, "em");
BENCHMARK_CAPTURE(parseAndWrite, EM, "em");

}  // namespace

BENCHMARK_MAIN();
