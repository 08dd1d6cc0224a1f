#include "plugin/ExplanationIndex.h"

namespace casemix {

ExplanationIndex::ExplanationIndex(const ReferenceDatabase& database) {
    for (const auto& [component, kinds] : database.triggers())
        for (const auto& [codeKind, codes] : kinds)
            for (const auto& [code, groups] : codes) triggers_[&groups] = TriggerKey{&component, &codeKind, &code};
    for (const auto& [name, list] : database.codeLists()) codeLists_[&list] = &name;
    for (const auto& [name, list] : database.validationLists()) validationLists_[&list] = &name;
}

template <typename Map, typename Key>
static auto findIn(const Map& map, const Key* key) -> decltype(&map.begin()->second) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

const ExplanationIndex::TriggerKey* ExplanationIndex::triggerKey(const TriggerGroupList& groups) const {
    return findIn(triggers_, &groups);
}

const std::string* ExplanationIndex::codeListName(const CodeList& list) const {
    const auto found = findIn(codeLists_, &list);
    return found ? *found : nullptr;
}

const std::string* ExplanationIndex::validationListName(const ValidationList& list) const {
    const auto found = findIn(validationLists_, &list);
    return found ? *found : nullptr;
}

}  // namespace casemix
