#pragma once
// The combination rule sets of emergency attendances by their pair of one
// investigation and one treatment. Every pair of every attendance is looked
// up, so pairs of short codes are found by the codes' numbers in an
// open-addressed table instead of by building the pair's key text
// ("I <investigation>+T <treatment>") and hashing it.

#include <string>

#include "reference/ShortCodeTable.h"
#include "rules/Trigger.h"

namespace casemix {

class EmPairTable {
public:
    // Indexes the combination trigger codes, which stay owned by the tables.
    void build(const TriggerCodeMap& combinations);

    // The groups of the pair; nullptr when the tables have none or nothing was built.
    const TriggerGroupList* find(const std::string& investigation, const std::string& treatment) const {
        if (!isShortCode(investigation) || !isShortCode(treatment)) return findByKey(investigation, treatment);
        return pairs_.find(shortCodeNumber(investigation), shortCodeNumber(treatment));
    }

private:
    // A pair with a longer code, through the key text in the tables' map.
    const TriggerGroupList* findByKey(const std::string& investigation, const std::string& treatment) const;

    const TriggerCodeMap* combinations_ = nullptr;
    ShortCodeTable<TriggerGroupList> pairs_;
};

}  // namespace casemix
