#include "grouping/ProcedureCodeError.h"

namespace casemix {

bool addProcedureCodeError(EpisodeRecord& record, const std::string& errorCode, const std::string& code,
                           int32_t position) {
    int32_t errorNumber = None;
    if (errorCode == "UZ05") {
        errorNumber = UZ05;
    } else if (errorCode == "UZ06") {
        errorNumber = UZ06;
    } else {
        return false;
    }
    record.addError(indexedError("Procedure", code, position, errorNumber, EpisodeSection));
    return true;
}

}  // namespace casemix
