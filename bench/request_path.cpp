// The request path alone: reading each example request into its records and
// writing them back as the response, through a mode that groups nothing and
// lists every item of the requests as an output. Beside it, the floor of
// parsing the same request and writing that same response with RapidJSON
// alone, so the ratio is what the records, the reader and the writer add.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "BenchSupport.h"
#include "plugin/ModeRegistry.h"
#include "plugin/RequestHandler.h"
#include "plugin/TestModeProcessor.h"

namespace {

using casemix::FieldNames;
using casemix::ModeRegistry;
using casemix::RequestHandler;
using casemix::testing::TestModeProcessor;

constexpr uint32_t kBufferSize = 256 * 1024;

std::vector<std::string> exampleRequests(const char* file) {
    std::vector<std::string> requests;
    std::ifstream in(std::string(CASEMIX_SOURCE_DIR) + "/examples/" + file + ".jsonl");
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) requests.push_back(line);
    return requests;
}

// Every item name of the spells and of their episodes, in the requests.
void collectNames(const std::vector<std::string>& requests, FieldNames& spellNames, FieldNames& episodeNames) {
    std::set<std::string> spell, episode;
    for (const std::string& text : requests) {
        rapidjson::Document request;
        request.Parse(text.c_str());
        if (!request.IsObject() || !request.HasMember("Spell") || !request["Spell"].IsObject()) continue;
        for (const auto& member : request["Spell"].GetObject()) {
            const std::string name = member.name.GetString();
            if (!name.starts_with("Episodes")) {
                spell.insert(name);
                continue;
            }
            if (!member.value.IsArray()) continue;
            for (const auto& element : member.value.GetArray())
                if (element.IsObject())
                    for (const auto& item : element.GetObject()) episode.insert(item.name.GetString());
        }
    }
    spell.erase("Id");  // the response writes the spell's "Id" before its outputs
    episode.erase("Id");
    spellNames.assign(spell.begin(), spell.end());
    episodeNames.assign(episode.begin(), episode.end());
}

// The mode code the requests name.
std::string groupOf(const std::vector<std::string>& requests) {
    rapidjson::Document request;
    if (!requests.empty()) request.Parse(requests.front().c_str());
    return request.IsObject() && request.HasMember("Group") && request["Group"].IsString()
               ? request["Group"].GetString()
               : "";
}

// A registry whose one mode, under the requests' own code, groups nothing
// and writes back every item the requests carry.
class Fixture {
public:
    explicit Fixture(const char* file)
        : requests_(exampleRequests(file)), code_(groupOf(requests_)), mode_(code_.c_str()) {
        FieldNames spellNames, episodeNames;
        collectNames(requests_, spellNames, episodeNames);
        mode_.setLists({}, spellNames, episodeNames);
        registry_.add(mode_);
    }

    const std::vector<std::string>& requests() const { return requests_; }
    const ModeRegistry& registry() const { return registry_; }

private:
    std::vector<std::string> requests_;
    std::string code_;
    TestModeProcessor mode_;
    ModeRegistry registry_;
};

void requestPath(benchmark::State& state, const char* file) {
    const Fixture fixture(file);
    if (fixture.requests().empty()) return state.SkipWithError("no example requests");
    const RequestHandler handler(fixture.registry());
    std::vector<char> buffer(kBufferSize);
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(handler.process(fixture.requests()[next].c_str(), buffer.data(), kBufferSize));
        next = next + 1 == fixture.requests().size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

// Parsing each request and writing the response it gets from a parsed copy.
void parseAndWrite(benchmark::State& state, const char* file) {
    const Fixture fixture(file);
    if (fixture.requests().empty()) return state.SkipWithError("no example requests");
    const RequestHandler handler(fixture.registry());
    std::vector<char> buffer(kBufferSize);
    std::vector<rapidjson::Document> responses(fixture.requests().size());
    for (size_t i = 0; i < responses.size(); ++i) {
        handler.process(fixture.requests()[i].c_str(), buffer.data(), kBufferSize);
        responses[i].Parse(buffer.data());
    }
    size_t next = 0;
    for (auto _ : state) {
        casemix::bench::parseAndWrite(fixture.requests()[next], responses[next], buffer);
        next = next + 1 == fixture.requests().size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(requestPath, APC, "apc");
BENCHMARK_CAPTURE(parseAndWrite, APC, "apc");
BENCHMARK_CAPTURE(requestPath, EM, "em");
BENCHMARK_CAPTURE(parseAndWrite, EM, "em");
BENCHMARK_CAPTURE(requestPath, NRD, "nrd");
BENCHMARK_CAPTURE(parseAndWrite, NRD, "nrd");
BENCHMARK_CAPTURE(requestPath, PCC, "pcc");
BENCHMARK_CAPTURE(parseAndWrite, PCC, "pcc");

}  // namespace

BENCHMARK_MAIN();
