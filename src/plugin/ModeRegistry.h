#pragma once
// Mode codes, as a request names them in "Group", to their mode processors.
// Holds references only; the owner of the modes outlives the registry's use.

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugin/IModeProcessor.h"

namespace casemix {

class ModeRegistry {
public:
    using Entries = std::map<std::string, IModeProcessor*, std::less<>>;

    // Registers the mode under its own code; a code already present keeps its mode.
    void add(IModeProcessor& mode);
    // Exact, case-sensitive lookup; nullptr for a code not registered.
    IModeProcessor* find(std::string_view code) const;

    // Ascending byte-wise order of the codes.
    const Entries& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }

private:
    Entries entries_;
    // The same entries for the lookup of every request: a handful of short
    // codes are found sooner by a scan than through the tree.
    std::vector<std::pair<std::string, IModeProcessor*>> codes_;
};

}  // namespace casemix
