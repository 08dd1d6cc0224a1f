#include "rules/RuleMemo.h"

#include <algorithm>

namespace casemix {

RuleMemo::Scope RuleMemo::startMatch() {
    thread_local RuleMemo memo;
    // Stamp 0 marks the slots never used; when the stamps run out the table
    // is cleared, so an answer of a match long ago cannot pass as today's.
    if (++memo.stamp_ == 0) {
        std::fill(std::begin(memo.slots_), std::end(memo.slots_), 0);
        memo.stamp_ = 1;
    }
    return Scope(&memo, memo.stamp_);
}

}  // namespace casemix
