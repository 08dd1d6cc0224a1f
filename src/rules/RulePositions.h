#pragma once
// The array positions a rule's from and to select, as 0-based bounds that
// never reach before the start or past the end of the array.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "reference/Rule.h"

namespace casemix {

struct RangeBounds {
    size_t begin = 0;  // first position tested
    size_t end = 0;    // one past the last; begin >= end tests nothing
};

// Positions from..to, counted from 1 and inclusive; a from below 1 starts at the first element.
inline RangeBounds rangeOf(const Rule& rule, size_t size) {
    const int64_t first = std::max<int64_t>(rule.from, 1);
    const int64_t last = std::min<int64_t>(rule.to, static_cast<int64_t>(size));
    if (last < first) return {};
    return {static_cast<size_t>(first - 1), static_cast<size_t>(last)};
}

}  // namespace casemix
