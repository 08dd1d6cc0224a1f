#pragma once
// What an explanation needs to name the table rows a grouping used but the
// grouping itself never keeps: the component, code kind and code of each
// trigger list, and the name of each code list and validation list. Built
// once per table set, on the first explanation, and read-only afterwards.

#include <string>

#include <boost/unordered_map.hpp>

#include "reference/ReferenceDatabase.h"

namespace casemix {

class ExplanationIndex {
public:
    struct TriggerKey {
        const std::string* component = nullptr;
        const std::string* codeKind = nullptr;
        const CompactText* code = nullptr;
    };

    explicit ExplanationIndex(const ReferenceDatabase& database);

    // nullptr when the list is not one of the tables'.
    const TriggerKey* triggerKey(const TriggerGroupList& groups) const;
    const std::string* codeListName(const CodeList& list) const;
    const std::string* validationListName(const ValidationList& list) const;

private:
    boost::unordered_map<const TriggerGroupList*, TriggerKey> triggers_;
    boost::unordered_map<const CodeList*, const std::string*> codeLists_;
    boost::unordered_map<const ValidationList*, const std::string*> validationLists_;
};

}  // namespace casemix
