// Grouping admitted patient care spells of 1, 5 and 87 episodes through the
// published entry point, beside the floor of only parsing the same request
// and writing its response again. The plug-in is loaded as a host loads it,
// with the demonstration tables (or the folder named by CASEMIX_TABLES).

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/writer.h>

namespace {

using ProcessFunction = uint32_t (*)(uint32_t, const char*, char*, uint32_t);
using PrepareFunction = bool (*)(const char*);

constexpr uint32_t kBufferSize = 512 * 1024;

ProcessFunction loadProcess() {
    const std::string path = std::string(CASEMIX_BINARY_DIR) + "/libcasemix.so";
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
        return nullptr;
    }
    auto prepare = reinterpret_cast<PrepareFunction>(dlsym(handle, "CS_Prepare"));
    auto process = reinterpret_cast<ProcessFunction>(dlsym(handle, "CS_Process"));
    const char* tables = std::getenv("CASEMIX_TABLES");
    const std::string folder = tables != nullptr ? tables : std::string(CASEMIX_BINARY_DIR) + "/demo-tables/";
    // Another mode failing its preparation does not stop this one; the
    // response of the spell shows whether it was grouped.
    if (prepare == nullptr || !prepare(folder.c_str()))
        std::fprintf(stderr, "preparation with %s reported a failure\n", folder.c_str());
    return process;
}

ProcessFunction process() {
    static const ProcessFunction loaded = loadProcess();
    return loaded;
}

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

// The host's buffer as a RapidJSON output stream: counts what does not fit.
class BufferStream {
public:
    using Ch = char;
    BufferStream(char* buffer, uint32_t capacity) : buffer_(buffer), capacity_(capacity) {}
    void Put(char c) {
        if (count_ < capacity_) buffer_[count_] = c;
        ++count_;
    }
    void Flush() {}
    uint32_t count() const { return count_; }

private:
    char* buffer_;
    uint32_t capacity_;
    uint32_t count_ = 0;
};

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
    run(0, request.c_str(), buffer.data(), kBufferSize);
    rapidjson::Document response;
    response.Parse(buffer.data());
    for (auto _ : state) {
        rapidjson::Document parsed;
        parsed.Parse(request.c_str());
        benchmark::DoNotOptimize(parsed.HasParseError());
        BufferStream out(buffer.data(), kBufferSize);
        rapidjson::Writer<BufferStream> writer(out);
        response.Accept(writer);
        benchmark::DoNotOptimize(out.count());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["episodes"] = static_cast<double>(state.range(0));
}

BENCHMARK(groupSpell)->Arg(1)->Arg(5)->Arg(87);
BENCHMARK(parseAndWrite)->Arg(1)->Arg(5)->Arg(87);

}  // namespace

BENCHMARK_MAIN();
