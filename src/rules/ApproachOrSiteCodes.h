#pragma once
// The codes that may follow a procedure code as its approach or site: the
// keys of the code lists "Approach" and "Site".

#include <string>

#include "reference/CodeIndex.h"
#include "reference/ReferenceDatabase.h"
#include "reference/Rule.h"

namespace casemix {

class ApproachOrSiteCodes {
public:
    ApproachOrSiteCodes() = default;
    ApproachOrSiteCodes(const CodeList* approach, const CodeList* site) { keep(approach, site); }

    // Keeps "Approach" and "Site"; when either is absent, keeps neither and answers false.
    bool prepare(const ReferenceDatabase& database);
    bool ready() const { return ready_; }

    // A key of either list; the empty text never is one here.
    bool listed(const std::string& code) const { return !code.empty() && codes_.find(code) != nullptr; }
    // Where an empty entry may stand between a code and its approach or site.
    bool listedOrEmpty(const std::string& code) const { return code.empty() || listed(code); }

private:
    void keep(const CodeList* approach, const CodeList* site);

    bool ready_ = false;  // both lists are kept
    // The keys of both lists in one set, so that a code is looked up once.
    CodeIndex<bool> codes_;
};

}  // namespace casemix
