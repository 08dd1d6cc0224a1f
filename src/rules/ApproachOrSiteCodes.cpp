#include "rules/ApproachOrSiteCodes.h"

namespace casemix {

bool ApproachOrSiteCodes::prepare(const ReferenceDatabase& database) {
    const CodeList* approach = database.findCodeList("Approach");
    const CodeList* site = database.findCodeList("Site");
    if (approach == nullptr || site == nullptr) {
        keep(nullptr, nullptr);
        return false;
    }
    keep(approach, site);
    return true;
}

void ApproachOrSiteCodes::keep(const CodeList* approach, const CodeList* site) {
    ready_ = approach != nullptr && site != nullptr;
    size_t count = 0;
    for (const CodeList* list : {approach, site}) count += list == nullptr ? 0 : list->size();
    codes_.reset(count);
    for (const CodeList* list : {approach, site}) {
        if (list == nullptr) continue;
        for (const auto& [code, value] : *list) codes_.add(code, true);
    }
}

}  // namespace casemix
