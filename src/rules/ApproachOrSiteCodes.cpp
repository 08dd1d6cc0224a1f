#include "rules/ApproachOrSiteCodes.h"

namespace casemix {

bool ApproachOrSiteCodes::prepare(const ReferenceDatabase& database) {
    const CodeList* approach = database.findCodeList("Approach");
    const CodeList* site = database.findCodeList("Site");
    if (approach == nullptr || site == nullptr) {
        approach_ = site_ = nullptr;
        return false;
    }
    approach_ = approach;
    site_ = site;
    return true;
}

bool ApproachOrSiteCodes::listed(const std::string& code) const {
    if (code.empty()) return false;
    return (approach_ != nullptr && approach_->count(code) != 0) || (site_ != nullptr && site_->count(code) != 0);
}

}  // namespace casemix
