#include "reference/ReferenceDatabase.h"

#include "reference/EncipheredTableFiles.h"
#include "reference/ReferenceLoader.h"
#include "tableformat/TableManifest.h"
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

bool ReferenceDatabase::loadFrom(TableOpener& opener, LoadSpread spread) {
    manifestVerified_ = false;
    ReferenceLoader loader(*this, opener, spread);
    fingerprint_.clear();
    opener.startSet();
    const bool loaded = loader.loadAll();
    // Even a failed load is indexed: a grouper kept open with the tables that loaded groups with them.
    indexByCode();
    if (loaded) fingerprint_ = opener.fingerprint();
    return loaded;
}

bool ReferenceDatabase::allTablesEmpty() const {
    return validationLists_.empty() && lists_.empty() && ruleSets_.empty() && triggers_.empty() &&
           combinations_.empty() && errorCodeTexts_.empty() && trimpoints_.empty();
}

void ReferenceDatabase::noteMisses(bool on) const {
    notingMisses_ = on;
    misses_.clear();
}

std::vector<std::string> ReferenceDatabase::takeMisses() const {
    std::vector<std::string> misses = std::move(misses_);
    misses_.clear();
    return misses;
}

template <typename Found>
Found* ReferenceDatabase::noted(Found* found, int table, const char* what, const std::string& name) const {
    if (found != nullptr || !notingMisses_) return found;
    std::string miss = std::string(what) + " " + name + " is not in " + kFileNames[table];
    // A table that stopped early may have lost the entry with the rows it did
    // not load. The cipher's padding reads as a blank line at the end of
    // every table, so a blank line is no sign of that.
    for (const TableLoadReport& report : reports_)
        if (report.fileName == kFileNames[table] && report.endedBy != "end of data" && report.endedBy != "blank line")
            miss += ", which loaded " + std::to_string(report.rowsLoaded) + " rows and ended at row " +
                    std::to_string(report.endRow) + " (" + report.endedBy + ")";
    misses_.push_back(std::move(miss));
    return found;
}

const ValidationList* ReferenceDatabase::findValidationList(const std::string& name) const {
    return noted(findIn(validationLists_, name), 0, "validation list", name);
}

const CodeList* ReferenceDatabase::findCodeList(const std::string& name) const {
    const CodeList* list = noted(findIn(lists_, name), 1, "code list", name);
    // Lists are found by name only while a grouper is prepared, on one
    // thread, and such a list is looked up directly for every record: it
    // gets its own flat index. Lists that only rules name are found through
    // the memberships and need none.
    if (list != nullptr && !list->indexed()) const_cast<CodeList*>(list)->index();
    return list;
}

const RuleSet* ReferenceDatabase::findRuleSet(const std::string& name) const {
    return noted(findIn(ruleSets_, name), 2, "rule set", name);
}

const TriggerCodeMap* ReferenceDatabase::findTriggerCodes(const std::string& component,
                                                          const std::string& codeKind) const {
    const auto* kinds = findIn(triggers_, component);
    return noted(kinds ? findIn(*kinds, codeKind) : nullptr, 3, "trigger kind", component + "/" + codeKind);
}

const CombinationList* ReferenceDatabase::findCombinations(const std::string& code) const {
    return combinations_.lookup(code);
}

const TrimpointRecord* ReferenceDatabase::findTrimpoint(const std::string& hrg) const {
    return trimpoints_.lookup(hrg);
}

void ReferenceDatabase::indexByCode() {
    combinations_.index();
    trimpoints_.index();
    // The loader laid out each trigger code's steps as its rows came in;
    // a table it could not lay out that way is laid out again here.
    for (auto& [component, kinds] : triggers_)
        for (auto& [kind, codes] : kinds) codes.finishSteps();
    buildDirectory();
}

void ReferenceDatabase::buildDirectory() {
    auto directory = std::make_unique<CodeDirectory>();
    // Each table that every record's codes are looked up in, in turn.
    const auto eachTable = [this](auto&& step) {
        step(memberships_);
        for (auto& [component, kinds] : triggers_)
            for (auto& [kind, codes] : kinds) step(codes);
        step(combinations_);
        for (auto& [name, list] : validationLists_) step(list);
    };
    // Joining leaves the directory of an earlier load, which no table reads from then on.
    bool joined = false;
    eachTable([&](auto& table) { joined = table.joinDirectory(*directory) || joined; });
    directory_.reset();
    if (!joined) return;
    eachTable([&](auto& table) { table.fillDirectory(*directory); });
    directory->seal();
    eachTable([&](auto& table) { table.readDirectory(*directory); });
    directory_ = std::move(directory);
}

}  // namespace casemix
