// Loading the scale-1 synthetic table set, against a pass that only
// deciphers and tokenizes the same seven files: the difference is the cost
// of building the tables.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "reference/EncipheredTableReader.h"
#include "reference/ReferenceDatabase.h"
#include "tablefiles/SyntheticTables.h"
#include "tablefiles/TableCipher.h"

namespace {

using namespace casemix;

const std::string kPassPhrase = "BM_2468benchmrk";

// The enciphered synthetic set, written once into a temporary folder.
class EncipheredSet {
public:
    EncipheredSet() {
        std::string pattern = (std::filesystem::temp_directory_path() / "casemix-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        folder_ = pattern + "/";
        PlainTextTables tables = synthesizeTables({1.0, 1});
        for (const auto& [name, text] : tables.files) {
            std::string cipherText;
            encipherTableText(text, kPassPhrase, cipherText);
            std::ofstream(folder_ + name, std::ios::binary).write(cipherText.data(), std::streamsize(cipherText.size()));
            bytes_ += cipherText.size();
        }
    }
    ~EncipheredSet() {
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    const std::string& folder() const { return folder_; }
    size_t bytes() const { return bytes_; }

private:
    std::string folder_;
    size_t bytes_ = 0;
};

const EncipheredSet& encipheredSet() {
    static const EncipheredSet set;
    return set;
}

double peakMemoryMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void BM_DecipherAndTokenize(benchmark::State& state) {
    const EncipheredSet& set = encipheredSet();
    const bool skipsHeader[7] = {false, false, false, true, true, false, false};
    for (auto _ : state) {
        size_t fields = 0;
        for (int t = 0; t < 7; ++t) {
            EncipheredTableReader reader;
            reader.openTable(set.folder() + ReferenceDatabase::kFileNames[t], kPassPhrase,
                             CsvDialect{skipsHeader[t], ',', '"'});
            while (size_t count = reader.readRecord()) fields += count;
            reader.closeTable();
        }
        benchmark::DoNotOptimize(fields);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(set.bytes()));
}
BENCHMARK(BM_DecipherAndTokenize)->Unit(benchmark::kMillisecond);

void BM_FullLoad(benchmark::State& state) {
    const EncipheredSet& set = encipheredSet();
    for (auto _ : state) {
        auto db = std::make_unique<ReferenceDatabase>();
        if (!db->loadAll(set.folder(), kPassPhrase)) state.SkipWithError("the synthetic set did not load");
        benchmark::DoNotOptimize(db->findRuleSet("TRUE"));
        state.PauseTiming();  // releasing the tables is not part of loading them
        db.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(set.bytes()));
    state.counters["peak_MB"] = peakMemoryMegabytes();
}
BENCHMARK(BM_FullLoad)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
