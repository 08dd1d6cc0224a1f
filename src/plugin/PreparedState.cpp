#include "plugin/PreparedState.h"

namespace casemix {

std::vector<ModePrepareResult> PreparedState::registerAndPrepareModes() {
    for (IModeProcessor* mode : std::initializer_list<IModeProcessor*>{
             &renal, &nonAdmittedConsultations, &admittedPatientCare, &neonatalCriticalCare, &adultCriticalCare,
             &emergencyMedicine, &paediatricCriticalCare})
        modeRegistry.add(*mode);

    std::vector<ModePrepareResult> results;
    results.reserve(modeRegistry.entries().size());
    for (const auto& [code, mode] : modeRegistry.entries()) {
        bool prepared = false;
        std::string reason;
        referenceDatabase.noteMisses(true);
        try {
            prepared = mode->prepare(referenceDatabase);
        } catch (...) {
            prepared = false;  // a mode that cannot be made ready stays registered
            reason = "its preparation broke off";
        }
        const std::vector<std::string> misses = referenceDatabase.takeMisses();
        referenceDatabase.noteMisses(false);
        // A mode gives up at the first step it cannot prepare, so the last
        // entry it looked for in vain is the one it needed.
        if (!prepared && reason.empty())
            reason = misses.empty() ? "a step of the mode found the tables unusable" : misses.back();
        results.push_back({code, prepared, std::move(reason)});
    }
    modeRegistry.settleOutputs();
    return results;
}

}  // namespace casemix
