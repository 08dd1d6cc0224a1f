#include "reference/ReferenceLoader.h"

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <functional>
#include <type_traits>
#include <string_view>

#include "records/FieldCatalogue.h"
#include "records/Numbers.h"
#include "reference/CsvTokenizer.h"
#include "reference/ListRuns.h"
#include "reference/RuleRow.h"
#include "reference/TextKeyedMaps.h"

namespace casemix {

namespace {

bool readWholeNumber(std::string_view text, int32_t& value) { return parseWholeNumber(text, value); }

constexpr CsvDialect kStandard{false, ',', '"'};
constexpr CsvDialect kHeaderSkipping{true, ',', '"'};

const char* const kRuleListMissing = "InputRules - Rule list missing from list database";
const char* const kTriggerRuleMissing = "ImportTriggers  - Rule missing from table";
const char* const kCombinationRuleMissing = "ImportCombination - Rule missing from table";
const char* const kTrimpointNotWhole = "Trimpoint - value is not a whole number";

}  // namespace

void ReferenceLoader::forgetRuleNumbers() { ruleNumbers_ = RuleNumbers(); }

bool ReferenceLoader::finishRules() {
    // Every rule is numbered once the rules have loaded; the triggers only read the numbers.
    forgetRuleNumbers();
    lastRuleSet_ = nullptr;
    // Every trigger row names two rule sets: looked up in a node-based map
    // keyed by text, each is a few cache misses.
    ruleSetsByName_.reset(db_.ruleSets_.size());
    for (const auto& [name, set] : db_.ruleSets_) {
        ruleSetsByName_.add(name, NamedRuleSet{&set});
    }
    return true;
}

bool ReferenceLoader::MembershipsBuild::start() {
    // Starting a thread costs more than gathering a small set's memberships.
    constexpr size_t kRowsWorthAThread = 20000;
    started_ = true;
    if (memberships_.rowsAdded() < kRowsWorthAThread) {
        memberships_.build();
        return true;
    }
    try {
        // An exception must not leave a thread: it would end the host's process.
        thread_ = std::thread([this] {
            try {
                memberships_.build();
            } catch (...) {
                failure_ = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        memberships_.build();  // no thread to be had: built here instead
    }
    return true;
}

void ReferenceLoader::MembershipsBuild::finish() {
    if (thread_.joinable()) thread_.join();
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    if (!started_) memberships_.build();  // loading stopped before the lists were done
    started_ = true;
}

void ReferenceLoader::noteFailure(const std::string& reason) {
    if (db_.failureReason_.empty()) db_.failureReason_ = reason;  // the first failure is usually the cause
}

std::string ReferenceLoader::earlierTableSummary(int table) const {
    const TableLoadReport& report = db_.reports_[table];
    const std::string where = opener_.location(report.fileName);
    if (!report.opened) return where + " was not loaded";
    return where + " loaded " + formatInteger(report.rowsLoaded) + " rows, ending at row " +
           formatInteger(report.endRow) + " with " + report.endedBy;
}

ReferenceLoader::TableResult ReferenceLoader::failTable(TableLoadReport& report, const std::string& reason,
                                                        TableResult result) {
    report.succeeded = false;
    report.endedBy = reason;
    noteFailure(reason);
    return result;
}

std::unique_ptr<TableSource> ReferenceLoader::open(int table, CsvDialect dialect) {
    std::optional<std::unique_ptr<TableSource>>& ahead = openedAhead_[table];
    if (!ahead) return opener_.open(ReferenceDatabase::kFileNames[table], dialect);
    std::unique_ptr<TableSource> source = std::move(*ahead);
    ahead.reset();
    return source;
}

template <class ReadRecords>
ReferenceLoader::TableResult ReferenceLoader::openTable(int table, CsvDialect dialect, ReadRecords readRecords) {
    const std::unique_ptr<TableSource> source = open(table, dialect);
    return readOpened(table, dialect, source.get(), readRecords);
}

template <class ReadRecords>
ReferenceLoader::TableResult ReferenceLoader::readOpened(int table, CsvDialect dialect, TableSource* source,
                                                         ReadRecords readRecords) {
    TableLoadReport& report = db_.reports_[table];
    report.attempted = true;
    const std::string fileName = ReferenceDatabase::kFileNames[table];
    if (!source) return failTable(report, opener_.openFailure(fileName), TableResult::failed);
    report.opened = true;
    ++tablesOpened_;
    // Noise in the first chunk shows at once; no row of it reaches a table.
    if (const std::string damage = source->damage(); !damage.empty()) {
        if (source->damagedFromStart()) {
            ++tablesOfNoise_;
            if (firstNoise_.empty()) firstNoise_ = opener_.location(fileName);
        }
        return failTable(report, damage, TableResult::failed);
    }
    // Rows are numbered as lines of the file, a skipped header included.
    return readRecords(*source, report, dialect.skipHeaderLine ? 1 : 0);
}

template <class RowLoader>
ReferenceLoader::TableResult ReferenceLoader::loadTable(int table, CsvDialect dialect, size_t minFields,
                                                        bool exactFields, RowLoader rowLoader) {
    return openTable(table, dialect, [&](TableSource& source, TableLoadReport& report, int32_t row) {
        return readRows(source, table, report, row, minFields, exactFields, rowLoader);
    });
}

template <class RowLoader>
ReferenceLoader::TableResult ReferenceLoader::readRows(TableSource& source, int table, TableLoadReport& report,
                                                       int32_t row, size_t minFields, bool exactFields,
                                                       RowLoader rowLoader) {
    const std::string fileName = ReferenceDatabase::kFileNames[table];
    for (;;) {
        const size_t count = source.readRecord();
        ++row;
        const bool fits = exactFields ? count == minFields : count >= minFields;
        if (!fits) {
            report.endRow = row;
            if (count == 0) {
                report.endedBy = "end of data";
            } else {
                ++report.rowsRead;
                report.endedBy = (count == 1 && source.fields()[0].empty())
                                     ? "blank line"
                                     : "row of " + formatInteger(static_cast<int32_t>(count)) + " columns";
            }
            if (const std::string damage = source.damage(); !damage.empty())
                return failTable(report, damage, TableResult::failed);
            if (report.endedBy == "blank line" && onlyBlankLinesFollow(source)) report.endedBy = "end of data";
            // A delivered table always holds rows: an empty one would change results unseen.
            if (opener_.requiresRows() && report.rowsLoaded == 0)
                return failTable(report, opener_.location(fileName) + ": no row loaded (" + report.endedBy +
                                             " at row " + formatInteger(row) + "); a table is never empty",
                                 TableResult::failed);
            report.succeeded = true;
            return TableResult::loaded;
        }
        ++report.rowsRead;
        const RowResult result = rowLoader(source.fields(), row);
        if (result == RowResult::stored) ++report.rowsLoaded;
        if (result == RowResult::failed || result == RowResult::stopped) {
            report.endRow = row;
            report.endedBy = rowFailure_;
            std::string reason = rowFailure_ + " (" + opener_.location(fileName) + " row " + formatInteger(row);
            // A name missing from an earlier table is often rows that table lost.
            // Rules name lists, and triggers and combinations name rule sets.
            if (result == RowResult::stopped) reason += "; " + earlierTableSummary(table == 2 ? 1 : 2);
            reason += ")";
            noteFailure(reason);
            return result == RowResult::failed ? TableResult::failed : TableResult::stopped;
        }
    }
}

bool ReferenceLoader::loadAll() {
    // Everything is emptied first: tables that a stopping failure leaves
    // unread must not keep references into tables that were refilled.
    db_.triggers_.clear();
    db_.combinations_.clear();
    db_.ruleSets_.clear();
    db_.lists_.clear();
    db_.validationLists_.clear();
    db_.errorCodeTexts_.clear();
    db_.trimpoints_.clear();
    db_.memberships_.clear();
    forgetRuleNumbers();
    ruleSetsByName_.reset(0);
    lastRuleSet_ = nullptr;
    db_.failureReason_.clear();
    db_.reports_.assign(7, TableLoadReport{});
    for (int i = 0; i < 7; ++i) db_.reports_[i].fileName = ReferenceDatabase::kFileNames[i];
    tablesOpened_ = tablesOfNoise_ = 0;
    firstNoise_.clear();

    bool allLoaded = true;
    auto run = [&](TableResult result) {
        allLoaded = allLoaded && result == TableResult::loaded;
        return result != TableResult::stopped;
    };
    // The codes' memberships are gathered from the lists while the rules and
    // triggers load: nothing after the lists changes them, and the rules
    // read only the lists' numbers, which are given by then.
    MembershipsBuild memberships(db_.memberships_);
    const bool completed =
        run(loadTable(0, kStandard, 2, true, [this](const Fields& f, int32_t r) { return validationListRow(f, r); })) &&
        run(loadLists()) &&
        memberships.start() &&
        run(loadRules()) &&
        finishRules() &&
        run(loadTriggerTable()) &&
        run(loadTable(4, kHeaderSkipping, 3, true, [this](const Fields& f, int32_t r) { return combinationRow(f, r); })) &&
        run(loadTable(5, kStandard, 4, true, [this](const Fields& f, int32_t) { return codeRow(f); })) &&
        run(loadTable(6, kStandard, 6, false, [this](const Fields& f, int32_t r) { return trimpointRow(f, r); }));
    memberships.finish();
    // Rows read ahead for a table whose turn never came are dropped, and
    // leave no rule set.
    if (rulesAhead_) {
        rulesAhead_.reset();
        decltype(db_.ruleSets_)().swap(db_.ruleSets_);
    }
    triggerRunsAhead_.reset();
    for (auto& ahead : openedAhead_) ahead.reset();
    lastList_ = nullptr;
    lastValidationList_ = nullptr;
    lastRuleSet_ = nullptr;
    ruleSetsByName_.reset(0);
    // Every table noise from its first bytes is one fault, not seven.
    if (tablesOpened_ > 1 && tablesOfNoise_ == tablesOpened_)
        db_.failureReason_ = "wrong pass phrase: " + firstNoise_ + " and every other table deciphers to noise, not text";
    return completed && allLoaded;
}

ReferenceLoader::RowResult ReferenceLoader::validationListRow(const Fields& f, int32_t row) {
    if (!lastValidationList_ || *lastValidationName_ != f[0]) {
        auto entry = db_.validationLists_.try_emplace(std::string(f[0])).first;
        lastValidationName_ = &entry->first;
        lastValidationList_ = &entry->second;
    }
    lastValidationList_->insert(f[1], row);
    return RowResult::stored;
}

ReferenceLoader::RowResult ReferenceLoader::listRow(const Fields& f, int32_t row) {
    if (!lastList_ || *lastListName_ != f[0]) {
        auto entry = db_.lists_.try_emplace(std::string(f[0])).first;
        lastListName_ = &entry->first;
        lastList_ = &entry->second;
        lastListNumber_ = db_.memberships_.number(lastList_);
    }
    int32_t value = 0;
    if (!readWholeNumber(f[2], value)) value = -1;
    const auto code = lastList_->try_emplace(CompactText(f[1])).first;
    code->second = ListedValue(value, row);
    db_.memberships_.add(code->first, lastListNumber_, code->second);
    return RowResult::stored;
}

ReferenceLoader::RowResult ReferenceLoader::ruleRow(const Fields& f, int32_t row) {
    Rule rule;
    std::string_view listName;
    if (!readRuleRow(f, row, rule, listName)) return RowResult::skipped;
    if (!listName.empty()) {
        const auto list = findByView(db_.lists_, listName);
        if (list == db_.lists_.end()) {
            rowFailure_ = kRuleListMissing;
            return RowResult::stopped;
        }
        rule.list = &list->second;
    }
    rule.listNumber = db_.memberships_.numberOf(rule.list);
    ruleNumbers_.number(rule, RuleNumbers::List{reinterpret_cast<uintptr_t>(rule.list), {}});
    // A rule set's rows mostly follow each other.
    if (!lastRuleSet_ || lastRuleSet_->name != f[0]) {
        lastRuleSet_ = &findOrAdd(db_.ruleSets_, f[0]);
        if (lastRuleSet_->name.empty()) lastRuleSet_->name = f[0];
    }
    lastRuleSet_->rules.push_back(std::move(rule));
    return RowResult::stored;
}

ReferenceLoader::RowResult ReferenceLoader::triggerRow(TriggerRows& rows, const Fields& f, int32_t row) {
    switch (rows.add(f, row)) {
    case TriggerRows::Outcome::stored:
        return RowResult::stored;
    case TriggerRows::Outcome::skipped:
        return RowResult::skipped;
    case TriggerRows::Outcome::stopped:
        break;
    }
    rowFailure_ = kTriggerRuleMissing;
    return RowResult::stopped;
}

void ReferenceLoader::openTablesAhead(TriggersOpening& opening) {
    if (!spread_.readAhead || spread_.triggerBytesPerThread == 0 || spread_.triggerThreads < 2) return;
    const TableSource* rules =
        (openedAhead_[kRuleTable] = opener_.open(ReferenceDatabase::kFileNames[kRuleTable], kStandard))->get();
    if (rules != nullptr && rules->damage().empty()) prepareRulesAhead(*rules);
    // The trigger table, the largest, is often still being deciphered when
    // the lists and the rules could be read: it is opened on a thread of its
    // own, so their reading does not wait for it.
    try {
        opening.thread = std::thread([this, &failure = opening.failure] {
            try {
                openTriggersAhead();
            } catch (...) {
                failure = std::current_exception();  // an exception must not leave a thread
            }
        });
    } catch (...) {
        openTriggersAhead();  // no thread to be had: opened here instead
    }
}

void ReferenceLoader::openTriggersAhead() {
    TableSource* triggers =
        (openedAhead_[kTriggerTable] = opener_.open(ReferenceDatabase::kFileNames[kTriggerTable], kHeaderSkipping))
            ->get();
    // A damaged table is read at its turn, to fail there.
    if (!triggers || !triggers->damage().empty()) return;
    triggerRunsAhead_ = TriggerRuns::cut(*triggers, 1, spread_);
    if (triggerRunsAhead_) triggerRunsAhead_->start(nullptr);
}

ReferenceLoader::TriggersOpening::~TriggersOpening() {
    if (thread.joinable()) thread.join();
}

void ReferenceLoader::TriggersOpening::finish() {
    if (thread.joinable()) thread.join();
    if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
}

size_t ReferenceLoader::runsFor(const TableSource& source) const {
    const auto* tokenizer = dynamic_cast<const CsvTokenizer*>(&source);
    if (tokenizer == nullptr || spread_.bytesPerRun == 0) return 1;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::max<size_t>(1, std::min<size_t>({tokenizer->unreadBytes() / spread_.bytesPerRun, spread_.triggerThreads,
                                                 cores / std::max(1u, spread_.coresPerRun)}));
}

void ReferenceLoader::prepareRulesAhead(const TableSource& rules) {
    const auto* tokenizer = dynamic_cast<const CsvTokenizer*>(&rules);
    // Threads for the rules cost more than reading a few rules after the lists.
    if (tokenizer == nullptr || tokenizer->unreadBytes() < spread_.triggerBytesPerThread) return;
    rulesAhead_ = RuleRuns::cut(rules, 0, runsFor(rules));
}

bool ReferenceLoader::finishRulesAhead(TableLoadReport& report) {
    const std::unique_ptr<RuleRuns> ahead = std::move(rulesAhead_);
    if (!ahead->finishReading() || (opener_.requiresRows() && ahead->rowsLoaded() == 0) ||
        !ahead->settle(db_.lists_, db_.memberships_)) {
        // Nothing of them stays unless they load as one reading in order
        // does: they are read again in order, as if never read.
        decltype(db_.ruleSets_)().swap(db_.ruleSets_);
        return false;
    }
    ahead->finishSets(db_.ruleSets_, report);
    return true;
}

ReferenceLoader::TableResult ReferenceLoader::loadRules() {
    constexpr int kTable = kRuleTable;
    return openTable(kTable, kStandard, [this](TableSource& source, TableLoadReport& report, int32_t row) {
        if (rulesAhead_ && finishRulesAhead(report)) return TableResult::loaded;
        return readRows(source, kTable, report, row, kRuleFields, true, [this](const Fields& f, int32_t r) { return ruleRow(f, r); });
    });
}

ReferenceLoader::TableResult ReferenceLoader::loadLists() {
    constexpr int kTable = kListTable;
    return openTable(kTable, kStandard, [this](TableSource& source, TableLoadReport& report, int32_t row) {
        // The rules' and trigger tables open after the lists' table, as
        // tables open in their order, and the trigger table's rows are read
        // while the lists and the rules load.
        TriggersOpening triggers;
        openTablesAhead(triggers);
        const TableResult result = readListsAndRulesAhead(source, report, row);
        triggers.finish();
        return result;
    });
}

ReferenceLoader::TableResult ReferenceLoader::readListsAndRulesAhead(TableSource& source, TableLoadReport& report,
                                                                     int32_t row) {
    constexpr int kTable = kListTable;
    // The rules read ahead touch nothing of the lists' until the rules'
    // turn; their rule sets move into the tables' own, which nothing else
    // touches meanwhile.
    if (rulesAhead_) rulesAhead_->start(db_.ruleSets_);
    std::unique_ptr<ListRuns> runs = spread_.readAhead ? ListRuns::cut(source, row, runsFor(source)) : nullptr;
    if (runs) {
        runs->start();
        // A delivered table without a row is read in order, to fail there.
        if (runs->finishReading() && !(opener_.requiresRows() && runs->rowsLoaded() == 0)) {
            runs->mergeInto(db_.lists_, db_.memberships_, report);
            return TableResult::loaded;
        }
    }
    return readRows(source, kTable, report, row, 3, true, [this](const Fields& f, int32_t r) { return listRow(f, r); });
}

ReferenceLoader::TableResult ReferenceLoader::loadTriggerTable() {
    constexpr int kTable = kTriggerTable;
    constexpr size_t kFields = 8;
    const std::unique_ptr<TableSource> opened = open(kTable, kHeaderSkipping);
    // The runs read from the source's text, so they end before it does.
    std::unique_ptr<TriggerRuns> ahead = std::move(triggerRunsAhead_);
    return readOpened(kTable, kHeaderSkipping, opened.get(), [&](TableSource& source, TableLoadReport& report, int32_t row) {
        if (readTriggerRuns(source, report, row, std::move(ahead))) return TableResult::loaded;
        TriggerRows rows(db_.triggers_, ruleSetsByName_);
        const TableResult result = readRows(source, kTable, report, row, kFields, false,
                                            [&](const Fields& f, int32_t r) { return triggerRow(rows, f, r); });
        // The rows that wait for their code to change belong to the table however it ended.
        rows.finish();
        return result;
    });
}

bool ReferenceLoader::readTriggerRuns(TableSource& source, TableLoadReport& report, int32_t row,
                                      std::unique_ptr<TriggerRuns> runs) {
    if (!runs) {
        if (!db_.triggers_.empty()) return false;
        runs = TriggerRuns::cut(source, row, spread_);
        if (!runs) return false;
        runs->start(&ruleSetsByName_);
    }
    // A table that ends early or stops, or a delivered one without a row, is read again in order.
    if (!runs->finishReading()) return false;
    if (runs->ahead() && !runs->settle(ruleSetsByName_)) return false;
    if (opener_.requiresRows() && runs->rowsLoaded() == 0) return false;
    runs->mergeInto(db_.triggers_, report);
    return true;
}

ReferenceLoader::RowResult ReferenceLoader::combinationRow(const Fields& f, int32_t row) {
    if (f[0].empty()) return RowResult::skipped;
    const NamedRuleSet* ruleSet = findRuleSet(f[1]);
    if (!ruleSet) {
        rowFailure_ = kCombinationRuleMissing;
        return RowResult::stopped;
    }
    findOrAdd(db_.combinations_, f[0]).push_back(CombinationEntry{std::string(f[2]), ruleSet->set, row});
    return RowResult::stored;
}

ReferenceLoader::RowResult ReferenceLoader::codeRow(const Fields& f) {
    if (f[0] != "HRG6" || !f[2].starts_with("UZ")) return RowResult::skipped;
    findOrAdd(db_.errorCodeTexts_, f[2]) = f[3];
    return RowResult::stored;
}

ReferenceLoader::RowResult ReferenceLoader::trimpointRow(const Fields& f, int32_t row) {
    if (row == 1) return RowResult::skipped;  // the header
    if (f[0].empty()) return RowResult::skipped;
    // An empty number is stored as 0; any other text that is no whole number fails the table.
    int32_t values[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const std::string_view column = f[3 + i];
        if (!column.empty() && !readWholeNumber(column, values[i])) {
            rowFailure_ = kTrimpointNotWhole;
            return RowResult::failed;
        }
    }
    TrimpointRecord& record = findOrAdd(db_.trimpoints_, f[0]);
    record.key = f[0];
    record.episode = values[0];
    record.spellPlanned = values[1];
    record.spellOther = values[2];
    record.row = row;
    return RowResult::stored;
}

}  // namespace casemix
