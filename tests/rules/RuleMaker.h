#pragma once
// Rules written in a test as they would load from a rule definition row.

#include <cstdint>

#include "reference/Rule.h"

namespace casemix::testing {

inline Rule makeRule(RuleType type, const char* dataItem, const CodeList* list, int32_t from = 1, int32_t to = 24,
                     int16_t threshold = 0) {
    Rule made;
    made.type = type;
    made.dataItem = dataItem;
    made.list = list;
    made.from = from;
    made.to = to;
    made.threshold = threshold;
    return made;
}

}  // namespace casemix::testing
