// Grouping admitted patient care spells of 1, 5 and 87 episodes through the
// published entry point, beside the floor of only parsing the same request
// and writing its response again. The plug-in is loaded as a host loads it,
// with the demonstration tables (or the folder named by CASEMIX_TABLES).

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

void groupSpell(benchmark::State& state) {
    const ProcessFunction run = process();
    if (run == nullptr) return state.SkipWithError("plug-in not loaded");
    const std::string request = spellRequest(static_cast<int>(state.range(0)));
    std::vector<char> buffer(kBufferSize);
    for (auto _ : state) benchmark::DoNotOptimize(run(0, request.c_str(), buffer.data(), kBufferSize));
    run(0, request.c_str(), buffer.data(), kBufferSize);
    state.SetLabel(std::string(buffer.data(), 16) == R"({"Success":true,)" ? "grouped" : "NOT GROUPED");
    state.SetItemsProcessed(state.iterations());
    state.counters["episodes"] = static_cast<double>(state.range(0));
}

// What any grouping must cost at least: parse the request, write the response it really gets.
void parseAndWrite(benchmark::State& state) {
    const ProcessFunction run = process();
    if (run == nullptr) return state.SkipWithError("plug-in not loaded");
    const std::string request = spellRequest(static_cast<int>(state.range(0)));
    std::vector<char> buffer(kBufferSize);
    const rapidjson::Document response = casemix::bench::responseOf(run, request, buffer);
    for (auto _ : state) casemix::bench::parseAndWrite(request, response, buffer);
    state.SetItemsProcessed(state.iterations());
    state.counters["episodes"] = static_cast<double>(state.range(0));
}

BENCHMARK(groupSpell)->Arg(1)->Arg(5)->Arg(87);
BENCHMARK(parseAndWrite)->Arg(1)->Arg(5)->Arg(87);

}  // namespace

BENCHMARK_MAIN();
