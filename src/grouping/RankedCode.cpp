#include "grouping/RankedCode.h"

namespace casemix {

RankedCode highestRanked(const TextList& codes, const CodeList& ranks, std::string_view prefix) {
    RankedCode best;
    for (size_t p = 0; p < codes.size(); ++p) {
        const std::string& code = codes[p];
        if (code.empty() || !code.starts_with(prefix)) continue;  // a blanked code is never ranked
        auto it = ranks.find(code);
        if (it == ranks.end() || it->second <= best.rank) continue;
        best.position = static_cast<int32_t>(p);
        best.rank = it->second;
    }
    return best;
}

}  // namespace casemix
