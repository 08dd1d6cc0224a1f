#include "plugin/Processor.h"

#include "plugin/RequestHandler.h"
#include "plugin/SchemaWriter.h"

namespace casemix {

Processor::Processor() : state_(std::make_shared<const PreparedState>()) {}

Processor::~Processor() = default;

uint32_t Processor::Process(uint32_t, const char* request, char* buffer, uint32_t size) {
    const std::shared_ptr<const PreparedState> state = state_.load(std::memory_order_acquire);
    return RequestHandler(state->modeRegistry).process(request, buffer, size);
}

uint32_t Processor::GetSchema(char* buffer, uint32_t size) {
    const std::shared_ptr<const PreparedState> state = state_.load(std::memory_order_acquire);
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
    if (preparation.state) state_.store(std::move(preparation.state), std::memory_order_release);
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

struct Instance {
    Instance() { instanceBuilt.store(true); }
    Processor processor;
};
}  // namespace

Processor& processorInstance() {
    static Instance instance;
    return instance.processor;
}

bool processorInstanceExists() { return instanceBuilt.load(); }

}  // namespace casemix
