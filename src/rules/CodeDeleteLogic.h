#pragma once
// Blanks, in place, the procedure codes that a match used, so that they give
// no second result; positions keep their meaning.

#include <cstdint>
#include <string>
#include <vector>

#include <boost/dynamic_bitset.hpp>

#include "reference/ReferenceDatabase.h"
#include "rules/ApproachOrSiteCodes.h"
#include "reference/Trigger.h"

namespace casemix {

class CodeDeleteLogic {
public:
    using Marks = boost::dynamic_bitset<>;

    // Keeps "Approach" and "Site"; disabled (every operation does nothing) until this succeeds.
    // Marks passed in grow to the array's size when they are shorter.
    bool prepare(const ReferenceDatabase& database);
    bool enabled() const { return enabled_; }

    void deleteMatchedCodes(int32_t triggerPosition, const TriggerMatch& match,
                            std::vector<std::string>& procedures) const;
    void markByRuleSet(int32_t triggerPosition, const RuleSet* ruleSet, const std::vector<std::string>& procedures,
                       Marks& marks, bool wholeSequence) const;
    void blankMarkedCodes(std::vector<std::string>& procedures, const Marks& marks) const;

private:
    void markNextCode(int32_t triggerPosition, const Rule& rule, const std::vector<std::string>& procedures,
                      Marks& marks, bool wholeSequence) const;
    void markFollowingCodes(int32_t triggerPosition, const Rule& rule, const std::vector<std::string>& procedures,
                            Marks& marks, bool wholeSequence) const;
    void markListedCodes(const Rule& rule, const std::vector<std::string>& procedures, Marks& marks,
                         bool wholeSequence) const;
    void markNest(const Rule& rule, const std::vector<std::string>& procedures, Marks& marks,
                  bool wholeSequence) const;
    // Marks the approach and site codes from position on, up to the first other code.
    void markApproachOrSiteRun(size_t position, const std::vector<std::string>& procedures, Marks& marks) const;

    bool enabled_ = false;
    // Here the empty text is not an approach-or-site code.
    ApproachOrSiteCodes approachOrSite_;
    const ListMemberships* memberships_ = nullptr;  // where the rules' lists are looked up
};

}  // namespace casemix
