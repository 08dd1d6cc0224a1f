#pragma once
// Fills a ReferenceDatabase from seven table sources, in the fixed order,
// with each table's row rules and load-time rewrites.

#include <array>
#include <cstdint>
#include <optional>
#include <exception>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <boost/unordered_map.hpp>

#include "records/CodeHash.h"
#include "reference/ReferenceDatabase.h"
#include "reference/TriggerRows.h"
#include "reference/RuleNumbers.h"
#include "reference/RuleRuns.h"
#include "reference/RunOfRows.h"
#include "reference/TriggerRuns.h"

namespace casemix {

class ReferenceLoader {
public:
    ReferenceLoader(ReferenceDatabase& database, TableOpener& opener, LoadSpread spread = {})
        : db_(database), opener_(opener), spread_(spread) {}
    bool loadAll();

private:
    // What one row did to its table.
    enum class RowResult { stored, skipped, failed, stopped };
    enum class TableResult { loaded, failed, stopped };
    using Fields = std::vector<std::string_view>;

    // Opens the table and reads its records from the row before the first
    // (readRecords(source, report, row)), once the source shows no damage.
    template <class ReadRecords>
    TableResult openTable(int table, CsvDialect dialect, ReadRecords readRecords);
    // The same for a table opened already (source: nullptr when it could not be).
    template <class ReadRecords>
    TableResult readOpened(int table, CsvDialect dialect, TableSource* source, ReadRecords readRecords);
    template <class RowLoader>
    TableResult loadTable(int table, CsvDialect dialect, size_t minFields, bool exactFields, RowLoader rowLoader);
    // Each record of the source to rowLoader until the table ends.
    template <class RowLoader>
    TableResult readRows(TableSource& source, int table, TableLoadReport& report, int32_t row, size_t minFields,
                         bool exactFields, RowLoader rowLoader);
    // The table's source: the one opened ahead of its turn, if it was.
    std::unique_ptr<TableSource> open(int table, CsvDialect dialect);
    // The lists' rows, in runs of rows at once where the table is large.
    TableResult loadLists();
    // The lists' rows, with the rules read ahead beside them when there are.
    TableResult readListsAndRulesAhead(TableSource& source, TableLoadReport& report, int32_t row);
    // The trigger table opened ahead, on a thread of its own: finish waits
    // for it and rethrows what opening it threw; going out of scope waits too.
    struct TriggersOpening {
        std::thread thread;
        std::exception_ptr failure;
        TriggersOpening() = default;
        TriggersOpening(const TriggersOpening&) = delete;
        TriggersOpening& operator=(const TriggersOpening&) = delete;
        ~TriggersOpening();
        void finish();
    };
    // Once the lists' table is open: opens the rules' and trigger tables,
    // and starts reading the trigger table's runs, if it is large enough
    // for them, while the lists and the rules load; large rules are cut into
    // runs to be read ahead (rulesAhead_), which start with the lists. The
    // trigger table opens on opening's thread, which must finish before the
    // loader opens another table.
    void openTablesAhead(TriggersOpening& opening);
    void openTriggersAhead();
    TableResult loadRules();
    void prepareRulesAhead(const TableSource& rules);
    // At the rules' turn: true when the rules read ahead loaded as one
    // reading in order loads them, with their lists settled, their numbers
    // given and report filled in; false, with nothing of them loaded, when
    // they must be read again in order (a list missing, a table that ends early).
    bool finishRulesAhead(TableLoadReport& report);
    // How many runs a table read in runs of rows is cut into: one a
    // bytesPerRun of its unread text, at most triggerThreads, and one for
    // every coresPerRun cores (see LoadSpread); one at least.
    size_t runsFor(const TableSource& source) const;
    TableResult loadTriggerTable();
    // Reads a large trigger table in runs of rows on several threads at
    // once (runs: those started ahead of the rules, if any): true when it
    // did, with the table loaded as one reading would have loaded it.
    // false, with nothing loaded and nothing read from the source, when it
    // could not, or when a run ended otherwise than at its last row (a
    // table that ends early or stops is read once more, in order).
    bool readTriggerRuns(TableSource& source, TableLoadReport& report, int32_t row, std::unique_ptr<TriggerRuns> runs);

    RowResult validationListRow(const Fields& f, int32_t row);
    RowResult listRow(const Fields& f, int32_t row);
    RowResult ruleRow(const Fields& f, int32_t row);
    RowResult triggerRow(TriggerRows& rows, const Fields& f, int32_t row);
    RowResult combinationRow(const Fields& f, int32_t row);
    RowResult codeRow(const Fields& f);
    RowResult trimpointRow(const Fields& f, int32_t row);

    // Builds the memberships on a thread of its own from start to finish
    // (or here when no thread can be had). finish waits for it and throws
    // what the build threw (running out of memory), as a build here would;
    // leaving the scope another way only waits.
    class MembershipsBuild {
    public:
        explicit MembershipsBuild(ListMemberships& memberships) : memberships_(memberships) {}
        ~MembershipsBuild() {
            if (thread_.joinable()) thread_.join();
        }
        MembershipsBuild(const MembershipsBuild&) = delete;
        MembershipsBuild& operator=(const MembershipsBuild&) = delete;
        bool start();
        void finish();

    private:
        ListMemberships& memberships_;
        std::thread thread_;
        std::exception_ptr failure_;  // of the build on the thread
        bool started_ = false;
    };

    // Once the rules are in: the test and item numbers go, the rule sets are indexed by name.
    bool finishRules();

    using NamedRuleSet = TriggerRows::NamedRuleSet;
    const NamedRuleSet* findRuleSet(std::string_view name) const { return ruleSetsByName_.find(name); }

    void noteFailure(const std::string& reason);
    TableResult failTable(TableLoadReport& report, const std::string& reason, TableResult result);
    // How an earlier table ended, for a failure that a name missing from it caused.
    std::string earlierTableSummary(int table) const;

    static constexpr int kListTable = 1;
    static constexpr int kRuleTable = 2;
    static constexpr int kTriggerTable = 3;

    ReferenceDatabase& db_;
    TableOpener& opener_;
    const LoadSpread spread_;
    // Tables opened ahead of their turn (a source, or nullptr for one that
    // could not be opened), and the runs of the trigger table's rows read
    // while the lists and rules load; the runs read their source's text, so
    // they are declared after it, to end first.
    std::array<std::optional<std::unique_ptr<TableSource>>, 7> openedAhead_;
    std::unique_ptr<TriggerRuns> triggerRunsAhead_;
    std::unique_ptr<RuleRuns> rulesAhead_;
    std::string rowFailure_;  // message of the row that failed or stopped its table
    int tablesOpened_ = 0;
    int tablesOfNoise_ = 0;   // opened tables that were noise from their first bytes
    std::string firstNoise_;  // the first of them

    // Consecutive rows mostly share their list, component and code kind.
    const std::string* lastListName_ = nullptr;
    CodeList* lastList_ = nullptr;
    uint32_t lastListNumber_ = 0;
    const std::string* lastValidationName_ = nullptr;
    ValidationList* lastValidationList_ = nullptr;
    RuleSet* lastRuleSet_ = nullptr;
    CodeIndex<NamedRuleSet> ruleSetsByName_;

    // Given in the order of the rules read in order; gone once the rules
    // are in, or before they load again.
    void forgetRuleNumbers();
    RuleNumbers ruleNumbers_;
};

}  // namespace casemix
