#pragma once
// Mode codes, as a request names them in "Group", to their mode processors.
// Holds references only; the owner of the modes outlives the registry's use.

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "grouping/IModeProcessor.h"
#include "plugin/OutputItem.h"

namespace casemix {

// A mode as requests reach it: the processor and its two output lists as the
// response writes them, worked out once the mode is prepared.
struct RegisteredMode {
    IModeProcessor* mode = nullptr;
    OutputItems spellItems;
    OutputItems episodeItems;
};

class ModeRegistry {
public:
    using Entries = std::map<std::string, IModeProcessor*, std::less<>>;

    // Registers the mode under its own code, with the output lists its field
    // names give now; a code already present keeps its mode.
    void add(IModeProcessor& mode);
    // Works out every mode's output lists from its field names; called after
    // the modes are prepared, since preparation fills those names.
    void settleOutputs();
    // Exact, case-sensitive lookup; nullptr for a code not registered.
    IModeProcessor* find(std::string_view code) const;
    const RegisteredMode* findRegistered(std::string_view code) const;

    // Ascending byte-wise order of the codes.
    const Entries& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }

private:
    Entries entries_;
    // The same entries for the lookup of every request: a handful of short
    // codes are found sooner by a scan than through the tree.
    std::vector<std::pair<std::string, RegisteredMode>> codes_;
};

}  // namespace casemix
