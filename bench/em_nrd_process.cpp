// Grouping throughput of the emergency medicine and renal modes through the
// published entry point, beside the floor of only parsing each request and
// writing a response of the same size. The requests are the example files;
// the plug-in is loaded as a host loads it, with the demonstration tables.

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/writer.h>

namespace {

using ProcessFunction = uint32_t (*)(uint32_t, const char*, char*, uint32_t);
using PrepareFunction = bool (*)(const char*);

constexpr uint32_t kBufferSize = 64 * 1024;

struct Plugin {
    ProcessFunction process = nullptr;
    bool ready = false;
};

const Plugin& plugin() {
    static const Plugin loaded = [] {
        Plugin result;
        const std::string path = std::string(CASEMIX_BINARY_DIR) + "/libcasemix.so";
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
            return result;
        }
        auto prepare = reinterpret_cast<PrepareFunction>(dlsym(handle, "CS_Prepare"));
        result.process = reinterpret_cast<ProcessFunction>(dlsym(handle, "CS_Process"));
        const char* tables = std::getenv("CASEMIX_TABLES");
        const std::string folder = tables != nullptr ? tables : std::string(CASEMIX_BINARY_DIR) + "/demo-tables/";
        result.ready = prepare != nullptr && result.process != nullptr && prepare(folder.c_str());
        if (!result.ready) std::fprintf(stderr, "cannot prepare the plug-in with %s\n", folder.c_str());
        return result;
    }();
    return loaded;
}

std::vector<std::string> exampleRequests(const char* mode) {
    std::vector<std::string> requests;
    std::ifstream in(std::string(CASEMIX_SOURCE_DIR) + "/examples/" + mode + ".jsonl");
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) requests.push_back(line);
    }
    return requests;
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

bool ready(benchmark::State& state, const Plugin& loaded, const std::vector<std::string>& requests) {
    if (loaded.ready && !requests.empty()) return true;
    state.SkipWithError("plug-in not prepared or no example requests");
    return false;
}

void processRequests(benchmark::State& state, const char* mode) {
    const Plugin& loaded = plugin();
    const std::vector<std::string> requests = exampleRequests(mode);
    if (!ready(state, loaded, requests)) return;
    std::vector<char> buffer(kBufferSize);
    size_t next = 0;
    for (auto _ : state) {
        const uint32_t written = loaded.process(0, requests[next].c_str(), buffer.data(), kBufferSize);
        benchmark::DoNotOptimize(written);
        next = next + 1 == requests.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

// The same requests parsed, and the response each one really gets written
// again from a parsed copy: what any grouping must cost at least.
void parseAndWrite(benchmark::State& state, const char* mode) {
    const Plugin& loaded = plugin();
    const std::vector<std::string> requests = exampleRequests(mode);
    if (!ready(state, loaded, requests)) return;
    std::vector<char> buffer(kBufferSize);
    std::vector<rapidjson::Document> responses(requests.size());
    for (size_t i = 0; i < requests.size(); ++i) {
        loaded.process(0, requests[i].c_str(), buffer.data(), kBufferSize);
        responses[i].Parse(buffer.data());
    }
    size_t next = 0;
    for (auto _ : state) {
        rapidjson::Document request;
        request.Parse(requests[next].c_str());
        benchmark::DoNotOptimize(request.HasParseError());
        BufferStream out(buffer.data(), kBufferSize);
        rapidjson::Writer<BufferStream> writer(out);
        responses[next].Accept(writer);
        benchmark::DoNotOptimize(out.count());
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
