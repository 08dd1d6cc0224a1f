#pragma once
// Blanks, in place, the procedure codes that a match used, so that they give
// no second result; positions keep their meaning.

#include <cstdint>
#include <string>
#include <vector>

#include <boost/dynamic_bitset.hpp>

#include "reference/ReferenceDatabase.h"
#include "rules/Trigger.h"

namespace casemix {

class CodeDeleteLogic {
public:
    using Marks = boost::dynamic_bitset<>;

    // Keeps "Approach" and "Site"; disabled (every operation does nothing) until this succeeds.
    bool prepare(const ReferenceDatabase& database);
    bool enabled() const { return enabled_; }

    void deleteMatchedCodes(int32_t triggerPosition, const TriggerMatch& match, std::vector<std::string>& procedures) const;
    void markByRuleSet(int32_t triggerPosition, const RuleSet* ruleSet, const std::vector<std::string>& procedures,
                       Marks& marks, bool wholeSequence) const;
    void blankMarkedCodes(std::vector<std::string>& procedures, const Marks& marks) const;

private:
    // Here the empty text is not an approach-or-site code.
    bool isApproachOrSite(const std::string& code) const;

    bool enabled_ = false;
    const CodeList* site_ = nullptr;
    const CodeList* approach_ = nullptr;
};

}  // namespace casemix
