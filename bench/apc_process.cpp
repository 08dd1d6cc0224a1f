// Grouping admitted patient care spells of 1, 5 and 87 episodes through the
// published entry point, beside the floor of only parsing the same request
// and writing its response again. The plug-in is loaded as a host loads it,
// with the demonstration tables (or the synthetic ones named by
// CASEMIX_TABLES, with requests made for them).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "BenchSupport.h"

namespace {

using casemix::bench::ProcessFunction;

constexpr uint32_t kBufferSize = 512 * 1024;

// The response of the spell shows whether it was grouped.
ProcessFunction process() { return casemix::bench::loadedPlugin().process; }

// A consistent spell whose episodes carry a few diagnoses and procedures,
// some of them unbundled, so every component has work to do.
std::string spellRequest(int episodes) {
    static const char* const kDiagnoses[] = {R"(["I219","E119","N179"])", R"(["K359","R69X"])", R"(["J181"])"};
    static const char* const kProcedures[] = {R"(["H011","U211","Z942"])", R"(["T201","X702"])", R"([])"};
    std::string request = R"({"Group":"APC","Spell":{"Id":"bench","Episodes":[)";
    for (int i = 0; i < episodes; ++i) {
        if (i > 0) request += ',';
        request += R"({"Id":")" + std::to_string(i + 1) +
                   R"(","PROCODET":"RXX","Age":"40","SEX":"1","CLASSPAT":"1","ADMISORC":"19","ADMIMETH":"11",)"
                   R"("DISDEST":"19","DISMETH":"1","EpiDur":"2","MAINSPEF":"300","TRETSPEF":"300","NEOCARE":"8",)"
                   R"("Diagnosis":)" + std::string(kDiagnoses[i % 3]) + R"(,"Procedure":)" + kProcedures[i % 3] + "}";
    }
    request += "]}}";
    return request;
}

// The one spell above, or on the synthetic tables varied spells made for them.
std::vector<std::string> spellRequests(int episodes) {
    if (casemix::bench::onSyntheticTables()) return casemix::bench::syntheticRequests("APC", 64, size_t(episodes));
    return {spellRequest(episodes)};
}

void groupSpell(benchmark::State& state) {
    const ProcessFunction run = process();
    if (run == nullptr) return state.SkipWithError("plug-in not loaded");
    const std::vector<std::string> requests = spellRequests(static_cast<int>(state.range(0)));
    std::vector<char> buffer(kBufferSize);
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(run(0, requests[next].c_str(), buffer.data(), kBufferSize));
        next = next + 1 == requests.size() ? 0 : next + 1;
    }
    bool grouped = true;
    for (const std::string& request : requests) {
        run(0, request.c_str(), buffer.data(), kBufferSize);
        grouped = grouped && std::string(buffer.data(), 16) == R"({"Success":true,)";
    }
    state.SetLabel(grouped ? "grouped" : "NOT GROUPED");
    state.SetItemsProcessed(state.iterations());
    state.counters["episodes"] = static_cast<double>(state.range(0));
}

// What any grouping must cost at least: parse the request, write the response it really gets.
void parseAndWrite(benchmark::State& state) {
    const ProcessFunction run = process();
    if (run == nullptr) return state.SkipWithError("plug-in not loaded");
    const std::vector<std::string> requests = spellRequests(static_cast<int>(state.range(0)));
    std::vector<char> buffer(kBufferSize);
    std::vector<rapidjson::Document> responses;
    responses.reserve(requests.size());
    for (const std::string& request : requests) responses.push_back(casemix::bench::responseOf(run, request, buffer));
    size_t next = 0;
    for (auto _ : state) {
        casemix::bench::parseAndWrite(requests[next], responses[next], buffer);
        next = next + 1 == requests.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["episodes"] = static_cast<double>(state.range(0));
}

BENCHMARK(groupSpell)->Arg(1)->Arg(5)->Arg(87);
BENCHMARK(parseAndWrite)->Arg(1)->Arg(5)->Arg(87);

}  // namespace

BENCHMARK_MAIN();
