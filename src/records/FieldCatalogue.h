#pragma once
// Static knowledge about data item names: whether an item travels as one
// text or a list of texts, and the properties the schema publishes for it.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace casemix {

enum FieldKind : int { NotRegistered = 0, SingleField = 1, ArrayField = 2 };

struct FieldProperty {
    std::string name;
    std::string value;
};
using FieldProperties = std::vector<FieldProperty>;

FieldKind fieldKind(std::string_view name);

// The mode's own list for the name, else the common list, else nullptr.
const FieldProperties* fieldProperties(std::string_view modeCode, std::string_view name);

}  // namespace casemix
