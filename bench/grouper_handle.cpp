// Grouping through a grouper handle (casemix_group into the host's buffer,
// casemix_group_alloc into the library's memory) against the default grouper
// behind CS_Process, whose tables are swapped atomically, on one thread and
// on many; and opening a grouper (casemix_open, then casemix_close) against
// preparing the default one again (CS_Prepare). With CASEMIX_BEFORE_LIBRARY
// naming the library of an earlier build, its CS_Process and CS_Prepare run
// in the same program on the same tables, under the names ..._before.
//
// The library is loaded as a host loads it, with the demonstration tables
// (or the synthetic ones named by CASEMIX_TABLES, with the requests of
// CASEMIX_REQUESTS). Names are CALL/WHAT: bench.sh sets each beside
// CS_Process or CS_Prepare of the same WHAT.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"

namespace {

using casemix::bench::HostCalls;
using casemix::bench::LoadedPlugin;

constexpr uint32_t kBufferSize = 512 * 1024;
constexpr size_t kRequestsPerMode = 200;
const char* const kModes[] = {"APC", "ACC", "PCC", "NCC", "NAC", "EM", "NRD"};
// The modes grouped on many threads too: the shortest requests, where a
// cost per call shows most, and the commonest.
const char* const kThreadedModes[] = {"EM", "APC"};

const LoadedPlugin& now() { return casemix::bench::loadedPlugin(); }

// The earlier build's library, when one is named.
const LoadedPlugin* before() {
    static const LoadedPlugin* const loaded = []() -> const LoadedPlugin* {
        const char* path = std::getenv("CASEMIX_BEFORE_LIBRARY");
        if (path == nullptr || *path == '\0') return nullptr;
        static const LoadedPlugin plugin = casemix::bench::loadPlugin(path, casemix::bench::tablesFolder());
        return plugin.process != nullptr ? &plugin : nullptr;
    }();
    return loaded;
}

// One grouper on the tables, open for the whole program.
const casemix_grouper* grouper() {
    static const casemix_grouper* const opened = [] {
        casemix_options options{sizeof(casemix_options), nullptr, 0};
        return now().open != nullptr ? now().open(casemix::bench::tablesFolder().c_str(), &options, nullptr) : nullptr;
    }();
    return opened;
}

// Each call under test, as one request into a buffer of the caller's.
using GroupCall = uint32_t (*)(const std::string& request, std::vector<char>& buffer);

uint32_t viaProcess(const std::string& request, std::vector<char>& buffer) {
    return now().process(0, request.c_str(), buffer.data(), kBufferSize);
}
uint32_t viaProcessBefore(const std::string& request, std::vector<char>& buffer) {
    return before()->process(0, request.c_str(), buffer.data(), kBufferSize);
}
uint32_t viaGroup(const std::string& request, std::vector<char>& buffer) {
    return now().group(grouper(), request.data(), request.size(), buffer.data(), kBufferSize);
}
// The response is the library's memory, freed as a binding frees it.
uint32_t viaGroupAlloc(const std::string& request, std::vector<char>&) {
    char* response = nullptr;
    size_t length = 0;
    now().groupAlloc(grouper(), request.data(), request.size(), &response, &length);
    now().free(response);
    return static_cast<uint32_t>(length);
}

std::string responseOf(GroupCall call, const std::string& request) {
    std::vector<char> buffer(kBufferSize);
    const uint32_t written = call(request, buffer);
    if (written == 0 || written > kBufferSize) return "";
    return std::string(buffer.data(), written - 1);
}

bool sameResponses(const std::vector<std::string>& requests) {
    for (const std::string& request : requests) {
        const std::string response = responseOf(viaProcess, request);
        if (response.empty() || responseOf(viaGroup, request) != response) return false;
        if (before() != nullptr && responseOf(viaProcessBefore, request) != response) return false;
    }
    return !requests.empty();
}

// The requests of a mode, read when its first benchmark runs (once, whatever
// the threads), and whether every call gives the same responses to them.
struct ModeRequests {
    std::once_flag read;
    std::vector<std::string> requests;
    bool sameResponses = false;
};

// Entries are made before any benchmark runs, so threads only look them up.
std::map<std::string, ModeRequests>& requestsByMode() {
    static std::map<std::string, ModeRequests> byMode;
    return byMode;
}

const ModeRequests& requestsOf(const std::string& mode) {
    ModeRequests& mine = requestsByMode().at(mode);
    std::call_once(mine.read, [&] {
        mine.requests = casemix::bench::modeRequests(mode, kRequestsPerMode);
        mine.sameResponses = now().process != nullptr && grouper() != nullptr && sameResponses(mine.requests);
    });
    return mine;
}

void groupRequests(benchmark::State& state, GroupCall call, const std::string& mode) {
    const ModeRequests& mine = requestsOf(mode);
    if (!mine.sameResponses) return state.SkipWithError("no requests, or the calls answer them differently");
    std::vector<char> buffer(kBufferSize);
    // Each thread starts at a different request, as a host's threads would.
    size_t next = static_cast<size_t>(state.thread_index()) % mine.requests.size();
    for (auto _ : state) {
        benchmark::DoNotOptimize(call(mine.requests[next], buffer));
        next = next + 1 == mine.requests.size() ? 0 : next + 1;
    }
    // Every request once more, so that counts of instructions per call
    // (taken with one iteration) cover them all.
    if (state.thread_index() == 0)
        for (const std::string& request : mine.requests) benchmark::DoNotOptimize(call(request, buffer));
    state.SetItemsProcessed(state.iterations());
}

void prepareAgain(benchmark::State& state, const HostCalls* library) {
    const std::string folder = casemix::bench::tablesFolder();
    bool ready = true;
    for (auto _ : state) ready = library->prepare(folder.c_str()) && ready;
    state.SetLabel(ready ? "ready" : "FAILED");
}

void openAndClose(benchmark::State& state) {
    const std::string folder = casemix::bench::tablesFolder();
    casemix_options options{sizeof(casemix_options), nullptr, 0};
    bool ready = true;
    for (auto _ : state) {
        casemix_grouper* opened = now().open(folder.c_str(), &options, nullptr);
        ready = opened != nullptr && ready;
        now().close(opened);
    }
    state.SetLabel(ready ? "ready" : "FAILED");
}

std::vector<int> threadCounts() {
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<int> counts = {1, std::min(8, cores), cores};
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    return counts;
}

// On a shared machine other work only ever adds time, so the least of the
// repetitions is the steadiest figure of what a call costs.
double least(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

void registerBenchmarks() {
    struct Call {
        const char* name;
        GroupCall call;
        bool available;
    };
    const std::vector<Call> calls = {{"CS_Process", viaProcess, true},
                                     {"casemix_group", viaGroup, grouper() != nullptr},
                                     {"casemix_group_alloc", viaGroupAlloc, grouper() != nullptr},
                                     {"CS_Process_before", viaProcessBefore, before() != nullptr}};
    for (const char* mode : kModes) {
        requestsByMode()[mode];
        const bool threaded = std::find(std::begin(kThreadedModes), std::end(kThreadedModes), std::string(mode)) !=
                              std::end(kThreadedModes);
        for (const Call& call : calls) {
            if (!call.available) continue;
            auto* registered = benchmark::RegisterBenchmark((std::string(call.name) + "/" + mode).c_str(), groupRequests,
                                                            call.call, std::string(mode));
            registered->UseRealTime()->ComputeStatistics("min", least);
            if (!threaded) continue;
            for (int threads : threadCounts()) registered->Threads(threads);
        }
    }
    std::vector<benchmark::internal::Benchmark*> opening = {
        benchmark::RegisterBenchmark("CS_Prepare/tables", prepareAgain, &now())};
    if (now().open != nullptr) opening.push_back(benchmark::RegisterBenchmark("casemix_open/tables", openAndClose));
    if (before() != nullptr)
        opening.push_back(benchmark::RegisterBenchmark("CS_Prepare_before/tables", prepareAgain, before()));
    for (auto* registered : opening) registered->Unit(benchmark::kMillisecond)->ComputeStatistics("min", least);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    registerBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
