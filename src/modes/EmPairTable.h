#pragma once
// The combination rule sets of emergency attendances by their pair of one
// investigation and one treatment. Every pair of every attendance is looked
// up, so pairs of short codes are found by the codes' numbers in an
// open-addressed table instead of by building the pair's key text
// ("I <investigation>+T <treatment>") and hashing it.

#include <string>
#include <string_view>
#include <vector>

#include <boost/unordered_map.hpp>

#include "reference/ShortCodeTable.h"
#include "reference/Trigger.h"

namespace casemix {

class EmPairTable {
public:
    struct PairGroups {
        const TriggerGroupList* groups = nullptr;  // nullptr: the tables have no rule sets for the pair
        // The HRG that sorts first among the groups' entries; nullptr when they have none.
        const CompactText* lowestHrg = nullptr;
    };

    // One pair of an attendance that the tables hold rule sets for: the
    // first place each of its codes takes in the attendance's lists.
    struct AttendancePair {
        size_t investigation = 0;
        size_t treatment = 0;
        PairGroups groups;
    };

    // Indexes the combination trigger codes, which stay owned by the tables.
    void build(const TriggerCodeMap& combinations);

    // Whether any rule set of the pairs reads the HRG, which the search
    // changes as it goes: then a pair tried again may match otherwise, and
    // every pair of every position must be tried.
    bool rulesReadTheHrg() const { return rulesReadTheHrg_; }

    // The pairs of distinct codes of the two lists that the tables hold rule
    // sets for, in the order the search over every pair first meets them
    // (by investigation, then by treatment), each once; into pairs. Its cost
    // grows with the lengths of the lists and the pairs the tables hold for
    // the investigations, never with the product of the lengths.
    void pairsOf(const std::vector<std::string>& investigations, const std::vector<std::string>& treatments,
                 std::vector<AttendancePair>& pairs) const;

    // The groups of the pair; none when the tables have none or nothing was built.
    PairGroups find(const std::string& investigation, const std::string& treatment) const {
        if (!isShortCode(investigation) || !isShortCode(treatment)) return findByKey(investigation, treatment);
        const PairGroups* found = pairs_.find(shortCodeNumber(investigation), shortCodeNumber(treatment));
        return found != nullptr ? *found : PairGroups{};
    }

private:
    // A pair with a longer code, through the key text in the tables' map.
    PairGroups findByKey(const std::string& investigation, const std::string& treatment) const;

    struct Partner {
        std::string treatment;
        const PairGroups* groups;
    };

    const TriggerCodeMap* combinations_ = nullptr;
    std::vector<PairGroups> keys_;  // one per indexed key; the table points into it
    ShortCodeTable<PairGroups> pairs_;
    // Every split of every key, by its investigation.
    boost::unordered_map<std::string, std::vector<Partner>> partners_;
    bool rulesReadTheHrg_ = false;
};

}  // namespace casemix
