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

// Which codes of a list take part in the ranking.
struct RankSearch {
    int32_t above = -1;            // a code must rank above this to be chosen
    std::string_view prefix = {};  // only codes that begin with it take part
    size_t count = size_t(-1);     // only the first count codes take part
    bool blanksTakePart = false;   // whether an empty (blanked) code may be ranked
};

// The code whose rank is strictly greater than every earlier one, starting
// from search.above: the first among equals wins, unlisted codes never do.
RankedCode highestRanked(const TextList& codes, const CodeList& ranks, const RankSearch& search = {});
inline RankedCode highestRanked(const TextList& codes, const CodeList& ranks, std::string_view prefix) {
    return highestRanked(codes, ranks, RankSearch{-1, prefix});
}

}  // namespace casemix
