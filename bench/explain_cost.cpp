// Explaining against plain grouping of a one-episode admitted patient care
// spell, through the published calls on one grouper of the demonstration
// tables: the ratio of the two times, taken in one run, is what explaining
// costs over grouping.

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "casemix/casemix.h"

namespace {

const char* const kSpell =
    R"({"Group":"APC","Spell":{"Id":"bench","Episodes":[{"Id":"1","PROCODET":"RXX","Age":"40","SEX":"1",)"
    R"("CLASSPAT":"1","ADMISORC":"19","ADMIMETH":"11","DISDEST":"19","DISMETH":"1","EpiDur":"2","MAINSPEF":"300",)"
    R"("TRETSPEF":"300","NEOCARE":"8","Diagnosis":["I219","E119","N179"],"Procedure":["H011","U211","Z942"]}]}})";

struct Calls {
    decltype(&casemix_open) open = nullptr;
    decltype(&casemix_group_alloc) group = nullptr;
    decltype(&casemix_explain) explain = nullptr;
    decltype(&casemix_free) free = nullptr;
    casemix_grouper* grouper = nullptr;
};

// The library as a host loads it, with one grouper open for the program's life.
const Calls& calls() {
    static const Calls loaded = [] {
        Calls result;
        const std::string path = std::string(CASEMIX_BINARY_DIR) + "/libcasemix.so";
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) return result;
        result.open = reinterpret_cast<decltype(&casemix_open)>(dlsym(handle, "casemix_open"));
        result.group = reinterpret_cast<decltype(&casemix_group_alloc)>(dlsym(handle, "casemix_group_alloc"));
        result.explain = reinterpret_cast<decltype(&casemix_explain)>(dlsym(handle, "casemix_explain"));
        result.free = reinterpret_cast<decltype(&casemix_free)>(dlsym(handle, "casemix_free"));
        if (result.open == nullptr || result.group == nullptr || result.explain == nullptr || result.free == nullptr)
            return result;
        const std::string folder = std::string(CASEMIX_BINARY_DIR) + "/demo-tables/";
        result.grouper = result.open(folder.c_str(), nullptr, nullptr);
        return result;
    }();
    return loaded;
}

template <bool kExplain>
void oneEpisodeSpell(benchmark::State& state) {
    const Calls& api = calls();
    if (api.grouper == nullptr) return state.SkipWithError("the library or its grouper did not open");
    const std::string request = kSpell;
    size_t bytes = 0;
    for (auto _ : state) {
        char* text = nullptr;
        size_t length = 0;
        const int32_t code = kExplain ? api.explain(api.grouper, request.data(), request.size(), &text, &length)
                                      : api.group(api.grouper, request.data(), request.size(), &text, &length);
        if (code != CASEMIX_OK) return state.SkipWithError("the call failed");
        bytes = length;
        api.free(text);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

BENCHMARK(oneEpisodeSpell<false>)->Name("group/apc_one_episode");
BENCHMARK(oneEpisodeSpell<true>)->Name("explain/apc_one_episode");

}  // namespace

BENCHMARK_MAIN();
