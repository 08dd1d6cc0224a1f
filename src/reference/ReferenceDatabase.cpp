#include "reference/ReferenceDatabase.h"

#include "reference/EncipheredTableFiles.h"
#include "reference/ReferenceLoader.h"
#include "reference/TableManifest.h"
#include "records/Numbers.h"

namespace casemix {

namespace {

template <class Map>
const typename Map::mapped_type* findIn(const Map& map, const std::string& key) {
    const auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

}  // namespace

bool ReferenceDatabase::loadAll(const std::string& folderPath, const std::string& passPhrase) {
    manifestVerified_ = false;
    EncipheredTableFiles files(folderPath, passPhrase);
    if (!loadFrom(files)) return false;
    if (!files.sealed()) return true;
    // Files that match their seal load the rows they loaded when sealed;
    // anything else means the loader and the manifest disagree.
    const std::string manifestPath = folderPath + kManifestFileName;
    for (const TableLoadReport& report : reports_) {
        const ManifestEntry* entry = files.manifest().find(report.fileName);
        if (entry != nullptr && entry->rows == report.rowsLoaded) continue;
        failureReason_ = files.location(report.fileName) + ": loaded " + formatInteger(report.rowsLoaded) +
                         " rows, but " + manifestPath + " sealed it with " +
                         (entry ? std::to_string(entry->rows) : std::string("none"));
        fingerprint_.clear();
        return false;
    }
    if (fingerprint_ != files.manifest().fingerprint) {
        failureReason_ = "the deciphered tables do not give the fingerprint that " + manifestPath + " holds";
        fingerprint_.clear();
        return false;
    }
    manifestVerified_ = true;
    return true;
}

bool ReferenceDatabase::loadFrom(TableOpener& opener) {
    manifestVerified_ = false;
    ReferenceLoader loader(*this, opener);
    fingerprint_.clear();
    opener.startSet();
    const bool loaded = loader.loadAll();
    if (loaded) fingerprint_ = opener.fingerprint();
    return loaded;
}

bool ReferenceDatabase::allTablesEmpty() const {
    return validationLists_.empty() && lists_.empty() && ruleSets_.empty() && triggers_.empty() &&
           combinations_.empty() && errorCodeTexts_.empty() && trimpoints_.empty();
}

const ValidationList* ReferenceDatabase::findValidationList(const std::string& name) const {
    return findIn(validationLists_, name);
}

const CodeList* ReferenceDatabase::findCodeList(const std::string& name) const { return findIn(lists_, name); }

const RuleSet* ReferenceDatabase::findRuleSet(const std::string& name) const { return findIn(ruleSets_, name); }

const TriggerCodeMap* ReferenceDatabase::findTriggerCodes(const std::string& component,
                                                          const std::string& codeKind) const {
    const auto* kinds = findIn(triggers_, component);
    return kinds ? findIn(*kinds, codeKind) : nullptr;
}

const CombinationList* ReferenceDatabase::findCombinations(const std::string& code) const {
    return findIn(combinations_, code);
}

const TrimpointRecord* ReferenceDatabase::findTrimpoint(const std::string& hrg) const {
    return findIn(trimpoints_, hrg);
}

}  // namespace casemix
