// Loading the scale-1 synthetic table set, against a pass that only
// deciphers and tokenizes the same seven files: the difference is the cost
// of building the tables. BM_OpenAgainstFloor opens the set as a host does
// (casemix_open through the published library) and, interleaved with it in
// the same run, the floor: each file read, deciphered with the cipher
// library's fastest path on one thread and split into records and fields
// that nothing keeps.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <gcrypt.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "casemix/casemix.h"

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

// Blowfish over blocks of two little-endian halves, as the table files hold
// them, through the library's bulk CBC path: with a zero IV each deciphered
// block is the ECB one XOR the ciphertext block before it, which is undone.
class FloorCipher {
public:
    explicit FloorCipher(const std::string& passPhrase) {
        gcry_check_version(nullptr);
        gcry_cipher_open(&handle_, GCRY_CIPHER_BLOWFISH, GCRY_CIPHER_MODE_CBC, 0);
        gcry_cipher_ctl(handle_, GCRYCTL_SET_ALLOW_WEAK_KEY, nullptr, 1);
        gcry_cipher_setkey(handle_, passPhrase.data(), passPhrase.size());
    }
    ~FloorCipher() { gcry_cipher_close(handle_); }
    void decipher(std::string& text) {
        swapHalves(text);
        scratch_ = text;
        const unsigned char zero[8] = {};
        gcry_cipher_setiv(handle_, zero, 8);
        gcry_cipher_decrypt(handle_, text.data(), text.size(), scratch_.data(), scratch_.size());
        for (size_t i = 8; i < text.size(); ++i) text[i] = char(text[i] ^ scratch_[i - 8]);
        swapHalves(text);
    }

private:
    static void swapHalves(std::string& text) {
        for (size_t i = 0; i + 4 <= text.size(); i += 4) {
            uint32_t word;
            std::memcpy(&word, text.data() + i, 4);
            word = __builtin_bswap32(word);
            std::memcpy(text.data() + i, &word, 4);
        }
    }
    gcry_cipher_hd_t handle_ = nullptr;
    std::string scratch_;
};

// Quotes group, commas split, line feeds end records: fields are counted, never kept.
size_t countFields(const std::string& text) {
    size_t fields = 0;
    bool inQuotes = false;
    for (const char b : text) {
        if (b == '"') inQuotes = !inQuotes;
        else if (!inQuotes && (b == ',' || b == '\n')) ++fields;
    }
    return fields;
}

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t decipherAndTokenizeFloor(const EncipheredSet& set, FloorCipher& cipher) {
    size_t fields = 0;
    for (const char* name : ReferenceDatabase::kFileNames) {
        std::string text = readWhole(set.folder() + name);
        cipher.decipher(text);
        fields += countFields(text);
    }
    return fields;
}

void BM_DecipherAndTokenizeFloor(benchmark::State& state) {
    const EncipheredSet& set = encipheredSet();
    FloorCipher cipher(kPassPhrase);
    for (auto _ : state) benchmark::DoNotOptimize(decipherAndTokenizeFloor(set, cipher));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(set.bytes()));
}
BENCHMARK(BM_DecipherAndTokenizeFloor)->Unit(benchmark::kMillisecond);

// The grouper calls of the published library, loaded as a host loads it.
struct GrouperCalls {
    decltype(&::casemix_open) open = nullptr;
    decltype(&::casemix_close) close = nullptr;
};

const GrouperCalls& grouperCalls() {
    static const GrouperCalls calls = [] {
        GrouperCalls found;
        void* library = dlopen((std::string(CASEMIX_BINARY_DIR) + "/libcasemix.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return found;
        found.open = reinterpret_cast<decltype(&::casemix_open)>(dlsym(library, "casemix_open"));
        found.close = reinterpret_cast<decltype(&::casemix_close)>(dlsym(library, "casemix_close"));
        return found;
    }();
    return calls;
}

// Each iteration times the floor, then an opening, on the same files; the
// time reported is the opening's, open_per_floor the ratio of their sums.
void BM_OpenAgainstFloor(benchmark::State& state) {
    const EncipheredSet& set = encipheredSet();
    const GrouperCalls& calls = grouperCalls();
    if (calls.open == nullptr || calls.close == nullptr) {
        state.SkipWithError("the library could not be loaded");
        return;
    }
    FloorCipher cipher(kPassPhrase);
    casemix_options options{};
    options.size = sizeof options;
    options.pass_phrase = kPassPhrase.c_str();
    double floorSeconds = 0, openSeconds = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(decipherAndTokenizeFloor(set, cipher));
        const auto floorDone = Clock::now();
        casemix_grouper* grouper = calls.open(set.folder().c_str(), &options, nullptr);
        const auto opened = Clock::now();
        if (grouper == nullptr) state.SkipWithError("the synthetic set did not open");
        calls.close(grouper);  // closing is not part of opening
        const double open = std::chrono::duration<double>(opened - floorDone).count();
        floorSeconds += std::chrono::duration<double>(floorDone - start).count();
        openSeconds += open;
        state.SetIterationTime(open);
    }
    state.counters["floor_ms"] = floorSeconds * 1e3 / double(state.iterations());
    state.counters["open_per_floor"] = floorSeconds > 0 ? openSeconds / floorSeconds : 0;
}
BENCHMARK(BM_OpenAgainstFloor)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
