#pragma once
// The dominant code of a list: the one a code list ranks highest.

#include <cstdint>
#include <string_view>

#include "records/Records.h"
#include "reference/Rule.h"

namespace casemix {

struct RankedCode {
    int32_t position = -1;  // from 0; -1 when no code is ranked
    int32_t rank = -1;
    bool found() const { return position >= 0; }
};

// The code whose rank is strictly greater than every earlier one, starting
// from -1: the first among equals wins, unlisted codes and a rank of -1 never
// do. Only codes that begin with prefix take part.
RankedCode highestRanked(const TextList& codes, const CodeList& ranks, std::string_view prefix = {});

}  // namespace casemix
