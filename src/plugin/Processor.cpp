#include "plugin/Processor.h"

#include <atomic>
#include <new>

#include "plugin/PreparedState.h"
#include "plugin/RequestHandler.h"
#include "plugin/SchemaWriter.h"
#include "reference/PassPhraseSetting.h"

namespace casemix {

Processor::Processor() : state_(std::make_unique<PreparedState>()) {}

Processor::~Processor() = default;

uint32_t Processor::Process(uint32_t, const char* request, char* buffer, uint32_t size) {
    return RequestHandler(state_->modeRegistry).process(request, buffer, size);
}

uint32_t Processor::GetSchema(char* buffer, uint32_t size) {
    return SchemaWriter(state_->modeRegistry).write(buffer, size);
}

const ModeRegistry& Processor::modeRegistry() const { return state_->modeRegistry; }

bool Processor::Prepare(const char* folderPath) {
    if (!folderPath) return fail("no table folder given");
    const settings::Setting passPhrase = tablePassPhraseSetting();
    if (!passPhrase.value) return fail("no table pass phrase configured: " + passPhrase.failure);
    const std::string folder(folderPath);
    return prepareWith([&](ReferenceDatabase& database) { return database.loadAll(folder, *passPhrase.value); });
}

bool Processor::prepareFrom(TableOpener& opener) {
    return prepareWith([&](ReferenceDatabase& database) { return database.loadFrom(opener); });
}

bool Processor::prepareWith(const std::function<bool(ReferenceDatabase&)>& load) {
    try {
        auto fresh = std::make_unique<PreparedState>();
        PrepareOutcome outcome;
        outcome.tablesLoaded = load(fresh->referenceDatabase);
        outcome.tables = fresh->referenceDatabase.reports();
        if (!outcome.tablesLoaded) {
            // The earlier state stays in use untouched; the fresh one is dropped.
            outcome.reason = fresh->referenceDatabase.failureReason();
            if (outcome.reason.empty()) outcome.reason = "the reference tables could not be loaded";
            outcome_ = std::move(outcome);
            return false;
        }
        outcome.modes = fresh->registerAndPrepareModes();
        for (const ModePrepareResult& mode : outcome.modes) {
            if (mode.prepared) continue;
            if (!outcome.reason.empty()) outcome.reason += "; ";
            outcome.reason += "mode " + mode.code + " could not be prepared";
        }
        // A mode that failed still answers requests as its unprepared form does.
        state_ = std::move(fresh);
        outcome_ = std::move(outcome);
        return outcome_.succeeded();
    } catch (const std::bad_alloc&) {
        return fail("not enough memory to prepare the reference tables");
    } catch (...) {
        return fail("the reference tables could not be loaded");
    }
}

bool Processor::fail(std::string reason) {
    outcome_ = PrepareOutcome();
    outcome_.reason = std::move(reason);
    return false;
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
