#pragma once
// Codes are matched in capitals: only the letters a to z are converted, so
// no other byte of a code is touched.

#include <string>

#include "records/Records.h"

namespace casemix {

void upperCaseCode(std::string& code);
void upperCaseCodes(TextList& codes);

}  // namespace casemix
