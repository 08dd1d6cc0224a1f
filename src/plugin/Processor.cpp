#include "plugin/Processor.h"

#include <atomic>

#include "plugin/RequestHandler.h"
#include "plugin/SchemaWriter.h"

namespace casemix {

Processor::Processor() : state_(std::make_shared<const PreparedState>()) {}

Processor::~Processor() = default;

std::shared_ptr<const PreparedState> Processor::current() const {
    std::lock_guard<std::mutex> lock(stateLock_);
    return state_;
}

uint32_t Processor::Process(uint32_t, const char* request, char* buffer, uint32_t size) {
    const std::shared_ptr<const PreparedState> state = current();
    return RequestHandler(state->modeRegistry).process(request, buffer, size);
}

uint32_t Processor::GetSchema(char* buffer, uint32_t size) {
    const std::shared_ptr<const PreparedState> state = current();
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
        std::shared_ptr<const PreparedState> fresh = std::move(preparation.state);
        std::lock_guard<std::mutex> swap(stateLock_);
        state_.swap(fresh);
        // The old state goes when its last caller is done, here or on that caller's thread.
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
    std::lock_guard<std::mutex> lock(stateLock_);
    return std::move(state_);
}

Processor& processorInstance() {
    static Instance instance;
    return instance.processor;
}

bool processorInstanceExists() { return instanceBuilt.load(); }

}  // namespace casemix
