#pragma once
// The rule a row of the rules' table describes, made alike by every reading
// of the table: in order, or in runs of rows at once before the lists load.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "reference/Rule.h"

namespace casemix {

// Every row of the rules' table has this many fields.
inline constexpr size_t kRuleFields = 7;

// Fills rule from the row's fields (rule set, type, data item, positions,
// threshold, list) with the load-time rewrites of its data item, and gives
// the name of the list it names: empty for an empty column or "Default".
// false for a row that holds no rule: an empty rule set name, or a type
// that is none (a header line). The list itself and the rule's numbers are
// left to the caller.
bool readRuleRow(const std::vector<std::string_view>& fields, int32_t row, Rule& rule, std::string_view& listName);

}  // namespace casemix
