#pragma once
// What the benchmarks of the published entry point share: the plug-in loaded
// as a host loads it, prepared with the demonstration tables (or the folder
// named by CASEMIX_TABLES), and the floor of only parsing a request and
// writing a response of the same size into the host's buffer.

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <type_traits>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/writer.h>

#include "casemix/casemix.h"
#include "tablefiles/SyntheticTables.h"

namespace casemix::bench {

using PrepareFunction = bool (*)(const char*);
using ProcessFunction = uint32_t (*)(uint32_t, const char*, char*, uint32_t);

// The calls a host resolves in a library file: the specified entry points,
// and the grouper calls of casemix.h where the library has them (a build
// from before groupers has only the former).
struct HostCalls {
    PrepareFunction prepare = nullptr;
    ProcessFunction process = nullptr;  // null when the library could not be loaded
    decltype(&casemix_open) open = nullptr;
    decltype(&casemix_close) close = nullptr;
    decltype(&casemix_group) group = nullptr;
    decltype(&casemix_group_alloc) groupAlloc = nullptr;
    decltype(&casemix_free) free = nullptr;
};

struct LoadedPlugin : HostCalls {
    bool prepared = false;  // every mode prepared
};

// The library of this build, beside the benchmark programs' build root.
inline std::string libraryPath() { return std::string(CASEMIX_BINARY_DIR) + "/libcasemix.so"; }

// The tables the benchmarks group on: the folder named by CASEMIX_TABLES, or
// the demonstration tables.
inline std::string tablesFolder() {
    const char* tables = std::getenv("CASEMIX_TABLES");
    return tables != nullptr ? tables : std::string(CASEMIX_BINARY_DIR) + "/demo-tables/";
}

// Opens the library at path as a host does (its own copy, even when another
// build's library is loaded too) and prepares its default grouper with the
// tables. A mode failing its preparation does not stop the others: each
// benchmark checks the responses it needs.
inline LoadedPlugin loadPlugin(const std::string& path, const std::string& tables) {
    LoadedPlugin result;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
        return result;
    }
    auto resolve = [handle](auto& call, const char* name) {
        call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(dlsym(handle, name));
    };
    resolve(result.prepare, "CS_Prepare");
    resolve(result.process, "CS_Process");
    resolve(result.open, "casemix_open");
    resolve(result.close, "casemix_close");
    resolve(result.group, "casemix_group");
    resolve(result.groupAlloc, "casemix_group_alloc");
    resolve(result.free, "casemix_free");
    result.prepared = result.prepare != nullptr && result.process != nullptr && result.prepare(tables.c_str());
    if (!result.prepared) std::fprintf(stderr, "note: %s did not prepare every mode with %s\n", path.c_str(), tables.c_str());
    return result;
}

// This build's library, loaded and prepared once per program.
inline const LoadedPlugin& loadedPlugin() {
    static const LoadedPlugin loaded = loadPlugin(libraryPath(), tablesFolder());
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

// Requests of a mode ("APC", ...) for the tables in use, at most limit: on
// the demonstration tables the mode's example requests; on the synthetic
// ones those of the mode in the file named by CASEMIX_REQUESTS (as
// casemix tables synth --requests writes it), or else made here.
inline std::vector<std::string> modeRequests(const std::string& mode, size_t limit) {
    std::vector<std::string> requests;
    const char* file = std::getenv("CASEMIX_REQUESTS");
    if (onSyntheticTables() && file == nullptr) return syntheticRequests(mode.c_str(), limit, 0);
    std::string lower = mode;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::ifstream in(onSyntheticTables() ? std::string(file) : std::string(CASEMIX_SOURCE_DIR) + "/examples/" + lower + ".jsonl");
    const std::string group = "{\"Group\":\"" + mode + "\"";
    for (std::string line; requests.size() < limit && std::getline(in, line);)
        if (!line.empty() && (!onSyntheticTables() || line.rfind(group, 0) == 0)) requests.push_back(line);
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
// Never inlined, so that its instructions per call can be counted.
__attribute__((noinline)) inline void parseAndWrite(const std::string& request, const rapidjson::Document& response, std::vector<char>& buffer) {
    rapidjson::Document parsed;
    parsed.Parse(request.c_str());
    benchmark::DoNotOptimize(parsed.HasParseError());
    BufferStream out(buffer.data(), static_cast<uint32_t>(buffer.size()));
    rapidjson::Writer<BufferStream> writer(out);
    response.Accept(writer);
    benchmark::DoNotOptimize(out.count());
}

}  // namespace casemix::bench
