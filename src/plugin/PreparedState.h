#pragma once
// Everything one preparation builds: the tables, the seven mode processors
// that refer into them and the registry of those modes. A later preparation
// replaces the whole state, so no mode ever refers to tables of another load.

#include <vector>

#include "apc/APCProcessor.h"
#include "criticalcare/ACCProcessor.h"
#include "criticalcare/NCCProcessor.h"
#include "criticalcare/PCCProcessor.h"
#include "modes/EMProcessor.h"
#include "modes/NACProcessor.h"
#include "modes/RenalProcessor.h"
#include "plugin/ModeRegistry.h"
#include "plugin/PrepareOutcome.h"
#include "reference/ReferenceDatabase.h"

namespace casemix {

class PreparedState {
public:
    PreparedState() = default;
    // The registry points at the modes, and the modes into the tables.
    PreparedState(const PreparedState&) = delete;
    PreparedState& operator=(const PreparedState&) = delete;

    // Members are destroyed in reverse: the modes first, the tables last.
    ReferenceDatabase referenceDatabase;
    ModeRegistry modeRegistry;
    RenalProcessor renal;
    NCCProcessor neonatalCriticalCare;
    NACProcessor nonAdmittedConsultations;
    ACCProcessor adultCriticalCare;
    APCProcessor admittedPatientCare;
    EMProcessor emergencyMedicine;
    PCCProcessor paediatricCriticalCare;

    // Registers the seven modes and prepares each against the loaded tables
    // in ascending code order; every mode is prepared, also after one fails.
    std::vector<ModePrepareResult> registerAndPrepareModes();
};

}  // namespace casemix
