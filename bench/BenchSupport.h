#pragma once
// What the benchmarks of the published entry point share: the plug-in loaded
// as a host loads it, prepared with the demonstration tables (or the folder
// named by CASEMIX_TABLES), and the floor of only parsing a request and
// writing a response of the same size into the host's buffer.

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/writer.h>

#include "tablefiles/SyntheticTables.h"

namespace casemix::bench {

using ProcessFunction = uint32_t (*)(uint32_t, const char*, char*, uint32_t);

struct LoadedPlugin {
    ProcessFunction process = nullptr;  // null when the library could not be loaded
    bool prepared = false;              // every mode prepared
};

// Loaded and prepared once per program. A mode failing its preparation does
// not stop the others: each benchmark checks the responses it needs.
inline const LoadedPlugin& loadedPlugin() {
    static const LoadedPlugin loaded = [] {
        using PrepareFunction = bool (*)(const char*);
        LoadedPlugin result;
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
        result.prepared = prepare != nullptr && result.process != nullptr && prepare(folder.c_str());
        if (!result.prepared) std::fprintf(stderr, "note: the plug-in did not prepare every mode with %s\n", folder.c_str());
        return result;
    }();
    return loaded;
}

// CASEMIX_TABLES names the synthetic scale-1 tables of seed 1 (as
// scripts/bench.sh makes them): the demonstration requests mean nothing
// there, so the benchmarks group requests made for those tables instead.
inline bool onSyntheticTables() { return std::getenv("CASEMIX_TABLES") != nullptr; }

// Requests of a mode for the synthetic tables, each of the given number of
// episodes or days (0: 1 to 5).
inline std::vector<std::string> syntheticRequests(const char* mode, size_t count, size_t records) {
    casemix::SyntheticRequestOptions options;
    options.mode = mode;
    options.count = count;
    options.records = records;
    return casemix::syntheticRequests(options);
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

// The response a request really gets, parsed, so that the floor writes the
// same text again.
inline rapidjson::Document responseOf(ProcessFunction process, const std::string& request, std::vector<char>& buffer) {
    process(0, request.c_str(), buffer.data(), static_cast<uint32_t>(buffer.size()));
    rapidjson::Document response;
    response.Parse(buffer.data());
    return response;
}

// What any grouping must cost at least: the request parsed and its response
// written from a parsed copy.
inline void parseAndWrite(const std::string& request, const rapidjson::Document& response, std::vector<char>& buffer) {
    rapidjson::Document parsed;
    parsed.Parse(request.c_str());
    benchmark::DoNotOptimize(parsed.HasParseError());
    BufferStream out(buffer.data(), static_cast<uint32_t>(buffer.size()));
    rapidjson::Writer<BufferStream> writer(out);
    response.Accept(writer);
    benchmark::DoNotOptimize(out.count());
}

}  // namespace casemix::bench
