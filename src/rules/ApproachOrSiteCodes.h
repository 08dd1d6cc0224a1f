#pragma once
// The codes that may follow a procedure code as its approach or site: the
// keys of the code lists "Approach" and "Site".

#include <string>

#include "reference/ReferenceDatabase.h"
#include "rules/Rule.h"

namespace casemix {

class ApproachOrSiteCodes {
public:
    ApproachOrSiteCodes() = default;
    ApproachOrSiteCodes(const CodeList* approach, const CodeList* site) : approach_(approach), site_(site) {}

    // Keeps "Approach" and "Site"; when either is absent, keeps neither and answers false.
    bool prepare(const ReferenceDatabase& database);
    bool ready() const { return approach_ != nullptr && site_ != nullptr; }

    // A key of either list; the empty text never is one here.
    bool listed(const std::string& code) const;
    // Where an empty entry may stand between a code and its approach or site.
    bool listedOrEmpty(const std::string& code) const { return code.empty() || listed(code); }

private:
    const CodeList* approach_ = nullptr;
    const CodeList* site_ = nullptr;
};

}  // namespace casemix
