#pragma once
// The seven reference tables in memory, loaded once at preparation and
// read-only afterwards. Lookups never create entries.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/unordered_map.hpp>

#include "records/CodeHash.h"
#include "reference/CodeDirectory.h"
#include "reference/ListMemberships.h"
#include "reference/TableSource.h"
#include "tableformat/TableFileNames.h"
#include "reference/ValidationList.h"
#include "reference/Rule.h"
#include "reference/Trigger.h"

namespace casemix {

struct TrimpointRecord {
    std::string key;
    int32_t episode = 0;
    int32_t spellPlanned = 0;  // ADMIMETH 11, 12 or 13
    int32_t spellOther = 0;
    int32_t row = 0;  // 1-based row of Trimpoint
};

// What one table load did, for the tables tool and the failure reason.
struct TableLoadReport {
    std::string fileName;      // "Lists.csv.enc"
    bool attempted = false;
    bool opened = false;
    bool succeeded = false;
    int32_t rowsLoaded = 0;    // rows that reached the table
    int32_t rowsRead = 0;      // records read, including the one that ended the table
    std::string endedBy;       // "end of data", "blank line", "row of N columns", or a stopping failure message
    int32_t endRow = 0;        // 1-based record number where loading ended
    int32_t runs = 0;          // runs of rows read at once, each on a thread; 0 for a table read in one
};

// How a load may spread its work over threads: a trigger table of more
// than triggerBytesPerThread bytes is read in runs of rows at once, on at
// most triggerThreads threads. With readAhead, the runs are read while the
// lists and rules load (each run on a thread of its own), and rules of
// more than triggerBytesPerThread bytes while the lists load; without,
// the runs are read after the rules (the loader's own thread among them).
// With readAhead too, the lists' table and the rules read ahead are read
// in runs of about bytesPerRun bytes, on at most triggerThreads threads
// each, and one run for every coresPerRun cores: an opening keeps about
// four threads busy besides (deciphering, the trigger table's runs), so
// that on a few cores a run more only takes a core from another.
struct LoadSpread {
    size_t triggerBytesPerThread = size_t(512) << 10;
    unsigned triggerThreads = 4;
    bool readAhead = true;
    size_t bytesPerRun = size_t(512) << 10;
    unsigned coresPerRun = 4;
};

class ReferenceDatabase {
public:
    static constexpr const auto& kFileNames = kTableFileNames;

    ReferenceDatabase() = default;
    ReferenceDatabase(const ReferenceDatabase&) = delete;  // rules and triggers point into the tables
    ReferenceDatabase& operator=(const ReferenceDatabase&) = delete;

    // Loads the enciphered files folderPath + file name, in the fixed order.
    // Each must be a regular file of whole cipher blocks within the size
    // limit that deciphers to text and yields rows; with a manifest.json in
    // the folder, each must also match it (size, SHA-256, rows loaded).
    bool loadAll(const std::string& folderPath, const std::string& passPhrase);
    // The same loaders over any source of records (plain text in tests and tools).
    bool loadFrom(TableOpener& opener, LoadSpread spread = {});

    // Why the last load failed ("" after success), naming the file: the
    // first failure (a file that cannot be opened or is damaged, a stopping
    // failure with its row and how the table it refers to ended), or, when
    // every table deciphers to noise, that the pass phrase is wrong.
    const std::string& failureReason() const { return failureReason_; }
    const std::vector<TableLoadReport>& reports() const { return reports_; }
    // Whether the last load was of a sealed set and every file matched its
    // seal; false for an unsealed set, a failed load and loadFrom.
    bool manifestVerified() const { return manifestVerified_; }
    // The SHA-256 over the seven deciphered texts in their fixed order, as
    // 64 hex digits; "" unless the last load succeeded.
    const std::string& fingerprint() const { return fingerprint_; }
    // True when no table holds a row: what a wrong pass phrase usually gives,
    // since its noise ends every table at the first record.
    bool allTablesEmpty() const;

    // While on, every list, rule set or trigger kind looked for and not found
    // is noted: what a mode that cannot be prepared gives as its reason. Only
    // preparation turns it on, before the tables are shared with any thread.
    void noteMisses(bool on) const;
    // The misses noted since noting was turned on, in order, e.g. "trigger
    // kind Core4/OPCS is not in TriggerAndRulesToHrg.csv.enc".
    std::vector<std::string> takeMisses() const;

    const ValidationList* findValidationList(const std::string& name) const;
    // A list found here is given its flat index (see CodeMap); only
    // preparation finds lists by name, before the tables are shared.
    const CodeList* findCodeList(const std::string& name) const;
    const RuleSet* findRuleSet(const std::string& name) const;
    const TriggerCodeMap* findTriggerCodes(const std::string& component, const std::string& codeKind) const;
    // Whether the trigger table holds any row of the component, whatever its code kinds.
    bool hasTriggerComponent(const std::string& component) const { return triggers_.find(component) != triggers_.end(); }
    const CombinationList* findCombinations(const std::string& code) const;
    const TrimpointRecord* findTrimpoint(const std::string& hrg) const;

    using CombinationTable = CodeMap<CombinationList>;
    using TrimpointTable = CodeMap<TrimpointRecord>;
    const CombinationTable& combinations() const { return combinations_; }
    const TrimpointTable& trimpoints() const { return trimpoints_; }
    const boost::unordered_map<std::string, std::string>& errorCodeTexts() const { return errorCodeTexts_; }
    // Every table by its keys, for explanations that name what a step used.
    using TriggerTable = boost::unordered_map<std::string, boost::unordered_map<std::string, TriggerCodeMap>>;
    const TriggerTable& triggers() const { return triggers_; }
    const boost::unordered_map<std::string, CodeList>& codeLists() const { return lists_; }
    const boost::unordered_map<std::string, RuleSet, CodeHash>& ruleSets() const { return ruleSets_; }
    const boost::unordered_map<std::string, ValidationList>& validationLists() const { return validationLists_; }
    // Every code with the lists it is in, for the rule tests.
    const ListMemberships& listMemberships() const { return memberships_; }

private:
    boost::unordered_map<std::string, ValidationList> validationLists_;
    boost::unordered_map<std::string, CodeList> lists_;
    // Found by name for every trigger row: keyed by the short-code hash, as the names are short.
    boost::unordered_map<std::string, RuleSet, CodeHash> ruleSets_;
    TriggerTable triggers_;
    CombinationTable combinations_;
    boost::unordered_map<std::string, std::string> errorCodeTexts_;
    TrimpointTable trimpoints_;
    ListMemberships memberships_;
    // Where the tables above find a code's entry, once loading is over; on
    // the heap, so that the tables' links to it hold wherever it is moved.
    std::unique_ptr<CodeDirectory> directory_;

    // Once loading is over, indexes the combinations and trim points by
    // code and finishes laying out the trigger lists for matching. (The
    // loader numbers the rules by their tests and lists, has the lists'
    // memberships gathered and lays out each trigger code's steps as it goes.)
    // Then gives the tables that every record's codes are looked up in one
    // directory of codes.
    void indexByCode();
    void buildDirectory();

    template <typename Found>
    Found* noted(Found* found, int table, const char* what, const std::string& name) const;

    std::string failureReason_;
    std::string fingerprint_;
    mutable bool notingMisses_ = false;
    mutable std::vector<std::string> misses_;
    std::vector<TableLoadReport> reports_;
    bool manifestVerified_ = false;

    friend class ReferenceLoader;
};

}  // namespace casemix
