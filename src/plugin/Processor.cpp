#include "plugin/Processor.h"

#include <atomic>

#include "plugin/RequestHandler.h"
#include "plugin/SchemaWriter.h"

namespace casemix {

Processor::Processor() : owned_(std::make_shared<const PreparedState>()) { current_.store(owned_.get()); }

Processor::~Processor() = default;

uint32_t Processor::Process(uint32_t, const char* request, char* buffer, uint32_t size) {
    const StateReaders::Scope reading(readers_);
    const PreparedState* state = current_.load(std::memory_order_seq_cst);
    return RequestHandler(state->modeRegistry).process(request, buffer, size);
}

uint32_t Processor::GetSchema(char* buffer, uint32_t size) {
    const StateReaders::Scope reading(readers_);
    const PreparedState* state = current_.load(std::memory_order_seq_cst);
    return SchemaWriter(state->modeRegistry).write(buffer, size);
}

bool Processor::Prepare(const char* folderPath) {
    if (!folderPath) {
        Preparation preparation;
        preparation.outcome.failure = PrepareFailure::argument;
        preparation.outcome.reason = "no table folder given";
        return adopt(std::move(preparation));
    }
    return adopt(prepareFolder(folderPath, std::nullopt));
}

bool Processor::prepareFrom(TableOpener& opener) { return adopt(casemix::prepareFrom(opener)); }

bool Processor::adopt(Preparation preparation) {
    std::lock_guard<std::mutex> lock(prepareLock_);
    // A failed load leaves the earlier state in use untouched; a state whose
    // modes partly failed is used, as its failed modes answer in their
    // unprepared form.
    if (preparation.state) {
        std::shared_ptr<const PreparedState> old = std::move(owned_);
        owned_ = std::move(preparation.state);
        current_.store(owned_.get(), std::memory_order_seq_cst);
        // Calls that started on the old state finish on it; then it goes.
        readers_.waitForEarlierCalls();
    }
    outcome_ = std::move(preparation.outcome);
    return outcome_.succeeded();
}

PrepareOutcome Processor::lastPrepareOutcome() const {
    std::lock_guard<std::mutex> lock(prepareLock_);
    return outcome_;
}

const char* Processor::lastPrepareErrorText() const {
    std::lock_guard<std::mutex> lock(prepareLock_);
    return outcome_.reason.c_str();
}

namespace {
std::atomic<bool> instanceBuilt{false};

// Whether the library is being unloaded while the process goes on. Its
// finalizer runs before its static destructors when it is unloaded, and
// after them when the process exits (they run with the exit handlers).
std::atomic<bool> libraryUnloading{false};
__attribute__((destructor)) void noteUnloading() { libraryUnloading.store(true); }

// The tables of the default processor when the process exits: freeing tens
// of thousands of entries only to hand the memory back to a process that is
// ending is work for nothing. Held here, they stay reachable for a leak checker.
std::shared_ptr<const PreparedState>* stateAtExit = nullptr;

struct Instance {
    Instance() { instanceBuilt.store(true); }
    ~Instance() {
        // Unloaded from a process that goes on, everything is freed.
        if (libraryUnloading.load()) return;
        try {
            stateAtExit = new std::shared_ptr<const PreparedState>(processor.releaseState());
        } catch (...) {
        }
    }
    Processor processor;
};
}  // namespace

std::shared_ptr<const PreparedState> Processor::releaseState() {
    std::lock_guard<std::mutex> lock(prepareLock_);
    // current_ keeps pointing at it: the caller keeps it alive.
    return std::move(owned_);
}

Processor& processorInstance() {
    static Instance instance;
    return instance.processor;
}

bool processorInstanceExists() { return instanceBuilt.load(); }

}  // namespace casemix
