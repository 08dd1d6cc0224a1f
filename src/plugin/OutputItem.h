#pragma once
// A name of a mode's output list as the response writes it: its kind, from
// the field catalogue, and its JSON key, both worked out once when the list
// is made instead of for every record of every request.

#include <string>
#include <string_view>
#include <vector>

#include "plugin/JsonTextWriter.h"
#include "records/FieldCatalogue.h"

namespace casemix {

struct OutputItem {
    std::string name;
    FieldKind kind = NotRegistered;
    std::string key;  // the quoted name and the colon

    explicit OutputItem(std::string_view itemName)
        : name(itemName), kind(fieldKind(itemName)), key(jsontext::keyText(itemName)) {}
};

using OutputItems = std::vector<OutputItem>;

// The names the catalogue registers, in the order given: no other name is
// ever written.
template <typename Names>
OutputItems outputItemsOf(const Names& names) {
    OutputItems items;
    for (const auto& name : names) {
        OutputItem item{std::string_view(name)};
        if (item.kind != NotRegistered) items.push_back(std::move(item));
    }
    return items;
}

}  // namespace casemix
