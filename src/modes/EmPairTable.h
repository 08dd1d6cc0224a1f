#pragma once
// The combination rule sets of emergency attendances by their pair of one
// investigation and one treatment. Every pair of every attendance is looked
// up, so pairs of short codes are found by the codes' numbers in an
// open-addressed table instead of by building the pair's key text
// ("I <investigation>+T <treatment>") and hashing it.

#include <string>
#include <vector>

#include "reference/ShortCodeTable.h"
#include "reference/Trigger.h"

namespace casemix {

class EmPairTable {
public:
    struct PairGroups {
        const TriggerGroupList* groups = nullptr;  // nullptr: the tables have no rule sets for the pair
        // The HRG that sorts first among the groups' entries; nullptr when they have none.
        const std::string* lowestHrg = nullptr;
    };

    // Indexes the combination trigger codes, which stay owned by the tables.
    void build(const TriggerCodeMap& combinations);

    // The groups of the pair; none when the tables have none or nothing was built.
    PairGroups find(const std::string& investigation, const std::string& treatment) const {
        if (!isShortCode(investigation) || !isShortCode(treatment)) return findByKey(investigation, treatment);
        const PairGroups* found = pairs_.find(shortCodeNumber(investigation), shortCodeNumber(treatment));
        return found != nullptr ? *found : PairGroups{};
    }

private:
    // A pair with a longer code, through the key text in the tables' map.
    PairGroups findByKey(const std::string& investigation, const std::string& treatment) const;

    const TriggerCodeMap* combinations_ = nullptr;
    std::vector<PairGroups> keys_;  // one per indexed key; the table points into it
    ShortCodeTable<PairGroups> pairs_;
};

}  // namespace casemix
