#include "modes/TriggerCodeIndex.h"

namespace casemix {

void TriggerCodeIndex::build(const TriggerCodeMap& codes) {
    codes_ = &codes;
    shortCodes_.reset(codes.size());
    for (const auto& [code, groups] : codes) {
        if (isShortCode(code)) shortCodes_.add(shortCodeNumber(code), 0, &groups);
    }
}

const TriggerGroupList* TriggerCodeIndex::findLong(const std::string& code) const {
    if (codes_ == nullptr) return nullptr;
    const auto found = codes_->find(code);
    return found == codes_->end() ? nullptr : &found->second;
}

}  // namespace casemix
