#pragma once
// Trigger lists map a code to candidate HRGs, each guarded by a rule set and
// grouped under shared gate rule sets, in file order.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "reference/CodeMap.h"
#include "reference/Rule.h"

namespace casemix {

struct TriggerEntry {
    std::string hrg;
    std::string errorCode;  // an error code such as "UZ05", or the burns second-stage key; may be empty
    const RuleSet* ruleSet = nullptr;
    int32_t row = 0;        // 1-based row of TriggerAndRulesToHrg
    // Set once the tables load, so that matching reads the rules without
    // going through the rule set: the test number of its first rule (0 for
    // none, and then the rule set is read) and its rules.
    uint32_t firstTest = 0;
    std::span<const Rule> rules;
};

struct TriggerGroup {
    const RuleSet* gate = nullptr;
    std::vector<TriggerEntry> entries;
    uint32_t gateTest = 0;  // as firstTest and rules of an entry, for the gate
    std::span<const Rule> gateRules;
};

using TriggerGroupList = std::vector<TriggerGroup>;
// Trigger code to its groups, for one component and code kind; each
// grouping step looks its codes up here (lookup).
using TriggerCodeMap = CodeMap<TriggerGroupList>;

struct TriggerMatch {
    const TriggerGroup* group = nullptr;
    const TriggerEntry* entry = nullptr;
};

struct CombinationEntry {
    std::string result;
    const RuleSet* ruleSet = nullptr;
    int32_t row = 0;  // 1-based row of Combination
};
using CombinationList = std::vector<CombinationEntry>;

}  // namespace casemix
