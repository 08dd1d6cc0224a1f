#pragma once
// The one processor of the loaded library, the default grouper behind the
// specified entry points: it prepares the reference tables and the modes,
// and dispatches requests and schema calls to them.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "casemix/plugin.h"
#include "plugin/ModeRegistry.h"
#include "plugin/Preparation.h"
#include "reference/TableSource.h"

namespace casemix {

class Processor final : public IProcessor {
public:
    Processor();
    ~Processor() override;

    // Group with the state current when the call starts; a preparation on
    // another thread swaps in its state without disturbing calls under way.
    uint32_t Process(uint32_t reserved, const char* request, char* buffer, uint32_t size) override;
    uint32_t GetSchema(char* buffer, uint32_t size) override;
    // Loads the enciphered tables of folderPath into a fresh state and
    // prepares its modes; a failed load keeps the earlier state in use.
    bool Prepare(const char* folderPath) override;
    // The same preparation over any table source (plain text in tests and tools).
    bool prepareFrom(TableOpener& opener);

    // The outcome of the last preparation (a copy, since another may follow).
    PrepareOutcome lastPrepareOutcome() const;
    // The reason of the last failed preparation; "" after success or before
    // any.
    std::string lastPrepareError() const { return lastPrepareOutcome().reason; }
    // The same text in the processor's keeping, valid until the next preparation.
    const char* lastPrepareErrorText() const;
    // The registry of the current state; for tests, which do not prepare
    // while they look at it.
    const ModeRegistry& modeRegistry() const { return current()->modeRegistry; }

    // Hands the current state over and leaves the processor without one:
    // only for the library's own processor as the process exits.
    std::shared_ptr<const PreparedState> releaseState();

private:
    bool adopt(Preparation preparation);
    // The state that calls starting now group with; they keep it alive
    // while they run, whatever preparation comes after.
    std::shared_ptr<const PreparedState> current() const;

    // Held only to copy or replace the pointer: a few nanoseconds a call.
    mutable std::mutex stateLock_;
    std::shared_ptr<const PreparedState> state_;
    // Preparations run one at a time; the outcome is written under the lock.
    mutable std::mutex prepareLock_;
    PrepareOutcome outcome_;
};

// The library's processor, built on first use (safe when threads arrive
// together) and destroyed when the library is unloaded.
Processor& processorInstance();
// Whether processorInstance has built the processor yet.
bool processorInstanceExists();

}  // namespace casemix
