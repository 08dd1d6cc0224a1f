#pragma once
// The entries a procedure code raises when the tables mark it invalid
// ("UZ05") or poorly coded ("UZ06").

#include <cstdint>
#include <string>

#include "records/Records.h"

namespace casemix {

// Appends the indexed "Procedure" entry that errorCode names; false (and
// nothing appended) for any other error code.
bool addProcedureCodeError(EpisodeRecord& record, const std::string& errorCode, const std::string& code,
                           int32_t position);

}  // namespace casemix
