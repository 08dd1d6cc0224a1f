#pragma once
// The trigger codes of one component and code kind, found for every record:
// short codes by their numbers in a ShortCodeTable, longer ones in the
// tables' own map.

#include <string>

#include "reference/ShortCodeTable.h"
#include "reference/Trigger.h"

namespace casemix {

class TriggerCodeIndex {
public:
    // Indexes the codes, which stay owned by the tables.
    void build(const TriggerCodeMap& codes);
    // Forgets the codes: every lookup finds nothing.
    void reset() { *this = TriggerCodeIndex(); }

    // The groups of the code; nullptr when the code has none or nothing was built.
    const TriggerGroupList* find(const std::string& code) const {
        return isShortCode(code) ? shortCodes_.find(shortCodeNumber(code), 0) : findLong(code);
    }

private:
    const TriggerGroupList* findLong(const std::string& code) const;

    const TriggerCodeMap* codes_ = nullptr;
    ShortCodeTable<TriggerGroupList> shortCodes_;
};

}  // namespace casemix
