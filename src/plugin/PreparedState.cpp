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
        try {
            prepared = mode->prepare(referenceDatabase);
        } catch (...) {
            prepared = false;  // a mode that cannot be made ready stays registered
        }
        results.push_back({code, prepared, {}});
    }
    modeRegistry.settleOutputs();
    return results;
}

}  // namespace casemix
