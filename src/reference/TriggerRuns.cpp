#include "reference/TriggerRuns.h"

#include <algorithm>
#include <thread>

#include "reference/RunOfRows.h"

namespace casemix {

struct TriggerRuns::Run {
    CsvTokenizer records;
    ReferenceDatabase::TriggerTable tables;
    std::unique_ptr<TriggerRows> rows;
    RunRead read;
    bool settled = false;

    void readRows(bool last) {
        constexpr size_t kFields = 8;
        readRun(records, kFields, false, last, read,
                [this](const TriggerRows::Fields& f, int32_t row) { return rows->add(f, row); });
        rows->finish();
    }

    void settle(const RuleSetsByName& ruleSets) { settled = rows->settle(ruleSets); }
};

std::unique_ptr<TriggerRuns> TriggerRuns::cut(const TableSource& source, int32_t row, const LoadSpread& spread) {
    const auto* tokenizer = dynamic_cast<const CsvTokenizer*>(&source);
    if (tokenizer == nullptr || spread.triggerBytesPerThread == 0) return nullptr;
    const size_t threads =
        std::min<size_t>({tokenizer->unreadBytes() / spread.triggerBytesPerThread, spread.triggerThreads,
                          std::max(1u, std::thread::hardware_concurrency())});
    // A table too small for two runs is read in one without scanning its text for cuts.
    if (threads < 2) return nullptr;
    // Runs cut where the component and code kind change share fewer codes to merge.
    constexpr size_t kTableKeyFields = 2;
    std::vector<CsvTokenizer::Part> parts = tokenizer->splitUnread(threads, kTableKeyFields);
    if (parts.size() < 2) return nullptr;
    std::unique_ptr<TriggerRuns> runs(new TriggerRuns);
    runs->runs_ = runsOver<Run>(parts, row);
    return runs;
}

TriggerRuns::~TriggerRuns() = default;  // the threads, declared last, are waited for first

template <class Work>
void TriggerRuns::startOnThreads(size_t first, Work work) {
    threads_.start(runs_.size(), [this, work](size_t i) { work(*runs_[i], i + 1 == runs_.size()); }, first);
}

void TriggerRuns::start(const RuleSetsByName* ruleSets) {
    ahead_ = ruleSets == nullptr;
    for (const std::unique_ptr<Run>& run : runs_)
        run->rows = ahead_ ? std::make_unique<TriggerRows>(run->tables)
                           : std::make_unique<TriggerRows>(run->tables, *ruleSets, true);
    // Read after the rules, the caller's thread reads the first run itself.
    startOnThreads(ahead_ ? 0 : 1, [](Run& run, bool last) { run.readRows(last); });
}

bool TriggerRuns::finishReading() {
    threads_.finish();
    return std::all_of(runs_.begin(), runs_.end(), [](const std::unique_ptr<Run>& run) { return run->read.endedAtItsEnd; });
}

bool TriggerRuns::settle(const RuleSetsByName& ruleSets) {
    startOnThreads(1, [&ruleSets](Run& run, bool) { run.settle(ruleSets); });
    threads_.finish();
    return std::all_of(runs_.begin(), runs_.end(), [](const std::unique_ptr<Run>& run) { return run->settled; });
}

int32_t TriggerRuns::rowsLoaded() const { return rowsLoadedBy(runs_); }

void TriggerRuns::mergeInto(ReferenceDatabase::TriggerTable& tables, TableLoadReport& report) {
    std::vector<TriggerRows*> rows;
    rows.reserve(runs_.size());
    for (const std::unique_ptr<Run>& run : runs_) rows.push_back(run->rows.get());
    // The first run's tables move over whole, the later runs' merge after them.
    TriggerRows::mergeRuns(tables, rows, static_cast<unsigned>(runs_.size()));
    reportRuns(runs_, report);
}

}  // namespace casemix
