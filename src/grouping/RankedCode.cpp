#include "grouping/RankedCode.h"

#include <algorithm>

namespace casemix {

RankedCode highestRanked(const TextList& codes, const CodeList& ranks, const RankSearch& search) {
    RankedCode best;
    best.rank = search.above;
    const size_t count = std::min(codes.size(), search.count);
    for (size_t p = 0; p < count; ++p) {
        const std::string& code = codes[p];
        if ((code.empty() && !search.blanksTakePart) || !code.starts_with(search.prefix)) continue;
        const ListedValue* rank = ranks.lookup(code);
        if (rank == nullptr || rank->value <= best.rank) continue;
        best.position = static_cast<int32_t>(p);
        best.rank = rank->value;
    }
    if (!best.found()) best.rank = -1;
    return best;
}

}  // namespace casemix
