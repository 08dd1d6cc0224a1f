#pragma once
// Fills a ReferenceDatabase from seven table sources, in the fixed order,
// with each table's row rules and load-time rewrites.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reference/ReferenceDatabase.h"

namespace casemix {

class ReferenceLoader {
public:
    ReferenceLoader(ReferenceDatabase& database, TableOpener& opener) : db_(database), opener_(opener) {}
    bool loadAll();

private:
    // What one row did to its table.
    enum class RowResult { stored, skipped, failed, stopped };
    enum class TableResult { loaded, failed, stopped };
    using Fields = std::vector<std::string_view>;

    template <class RowLoader>
    TableResult loadTable(int table, CsvDialect dialect, size_t minFields, bool exactFields, RowLoader rowLoader);

    RowResult validationListRow(const Fields& f, int32_t row);
    RowResult listRow(const Fields& f, int32_t row);
    RowResult ruleRow(const Fields& f, int32_t row);
    RowResult triggerRow(const Fields& f, int32_t row);
    RowResult combinationRow(const Fields& f, int32_t row);
    RowResult codeRow(const Fields& f);
    RowResult trimpointRow(const Fields& f, int32_t row);

    void noteFailure(const std::string& reason);
    TableResult failTable(TableLoadReport& report, const std::string& reason, TableResult result);
    // How an earlier table ended, for a failure that a name missing from it caused.
    std::string earlierTableSummary(int table) const;

    ReferenceDatabase& db_;
    TableOpener& opener_;
    std::string rowFailure_;  // message of the row that failed or stopped its table
    int tablesOpened_ = 0;
    int tablesOfNoise_ = 0;   // opened tables that were noise from their first bytes
    std::string firstNoise_;  // the first of them

    // Consecutive rows mostly share their list, component and code kind.
    const std::string* lastListName_ = nullptr;
    CodeList* lastList_ = nullptr;
    const std::string* lastValidationName_ = nullptr;
    ValidationList* lastValidationList_ = nullptr;
    std::string lastComponent_;
    std::string lastCodeKind_;
    TriggerCodeMap* lastTriggerCodes_ = nullptr;
    const std::string* lastTriggerCode_ = nullptr;
    TriggerGroupList* lastGroups_ = nullptr;
    const RuleSet* lastGate_ = nullptr;
};

}  // namespace casemix
