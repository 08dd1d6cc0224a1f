#include "reference/TriggerRuns.h"

#include <algorithm>

#include "reference/RunOfRows.h"

namespace casemix {

struct TriggerRuns::Run {
    CsvTokenizer records;
    ReferenceDatabase::TriggerTable tables;
    std::unique_ptr<TriggerRows> rows;
    RunRead read;
    bool settled = false;
    std::exception_ptr failure;  // an exception must not leave a thread

    void readRows(bool last) noexcept {
        try {
            constexpr size_t kFields = 8;
            readRun(records, kFields, false, last, read,
                    [this](const TriggerRows::Fields& f, int32_t row) { return rows->add(f, row); });
            rows->finish();
        } catch (...) {
            failure = std::current_exception();
        }
    }

    void settle(const RuleSetsByName& ruleSets) noexcept {
        try {
            settled = rows->settle(ruleSets);
        } catch (...) {
            failure = std::current_exception();
        }
    }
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

TriggerRuns::~TriggerRuns() { joinAll(); }

void TriggerRuns::joinAll() noexcept {
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
}

template <class Work>
void TriggerRuns::startThreads(size_t first, Work work) {
    threads_.reserve(runs_.size());
    runsHere_.reserve(runs_.size());
    for (size_t i = 0; i < first && i < runs_.size(); ++i) runsHere_.push_back(i);
    for (size_t i = first; i < runs_.size(); ++i) {
        try {
            threads_.emplace_back(work, runs_[i].get(), i + 1 == runs_.size());
        } catch (...) {
            runsHere_.push_back(i);  // no thread to be had: done on the caller's thread instead
        }
    }
}

template <class Work, class Done>
bool TriggerRuns::finishThreads(Work work, Done done) {
    for (size_t i : runsHere_) work(runs_[i].get(), i + 1 == runs_.size());
    runsHere_.clear();
    joinAll();
    bool all = true;
    for (const std::unique_ptr<Run>& run : runs_) {
        if (run->failure) std::rethrow_exception(run->failure);
        all = all && done(*run);
    }
    return all;
}

namespace {

const auto kRead = [](auto* run, bool last) { run->readRows(last); };

}  // namespace

void TriggerRuns::start(const RuleSetsByName* ruleSets) {
    ahead_ = ruleSets == nullptr;
    for (const std::unique_ptr<Run>& run : runs_)
        run->rows = ahead_ ? std::make_unique<TriggerRows>(run->tables)
                           : std::make_unique<TriggerRows>(run->tables, *ruleSets, true);
    // Read after the rules, the caller's thread reads the first run itself.
    startThreads(ahead_ ? 0 : 1, kRead);
}

bool TriggerRuns::finishReading() {
    return finishThreads(kRead, [](const Run& run) { return run.read.endedAtItsEnd; });
}

bool TriggerRuns::settle(const RuleSetsByName& ruleSets) {
    const auto settleRun = [&ruleSets](Run* run, bool) { run->settle(ruleSets); };
    startThreads(1, settleRun);
    return finishThreads(settleRun, [](const Run& run) { return run.settled; });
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
