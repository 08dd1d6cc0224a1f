#pragma once
// The one processor of the loaded library: it prepares the reference tables
// and the modes, and dispatches requests and schema calls to them.

#include <cstdint>
#include <functional>
#include <memory>

#include "casemix/plugin.h"
#include "plugin/ModeRegistry.h"
#include "plugin/PrepareOutcome.h"
#include "reference/TableSource.h"

namespace casemix {

class PreparedState;

class Processor final : public IProcessor {
public:
    Processor();
    ~Processor() override;

    uint32_t Process(uint32_t reserved, const char* request, char* buffer, uint32_t size) override;
    uint32_t GetSchema(char* buffer, uint32_t size) override;
    // Loads the enciphered tables of folderPath into a fresh state and
    // prepares its modes; a failed load keeps the earlier state in use.
    bool Prepare(const char* folderPath) override;
    // The same preparation over any table source (plain text in tests and tools).
    bool prepareFrom(TableOpener& opener);

    const PrepareOutcome& lastPrepareOutcome() const { return outcome_; }
    // The reason of the last failed preparation; "" after success or before any.
    const std::string& lastPrepareError() const { return outcome_.reason; }
    // The registry that requests see.
    const ModeRegistry& modeRegistry() const;

private:
    bool prepareWith(const std::function<bool(ReferenceDatabase&)>& load);
    bool fail(std::string reason);

    std::unique_ptr<PreparedState> state_;
    PrepareOutcome outcome_;
};

// The library's processor, built on first use (safe when threads arrive
// together) and destroyed when the library is unloaded.
Processor& processorInstance();
// Whether processorInstance has built the processor yet.
bool processorInstanceExists();

}  // namespace casemix
