#include "reference/ReferenceLoader.h"

#include <algorithm>
#include <array>
#include <bit>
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
#include "reference/TextKeyedMaps.h"

namespace casemix {

namespace {

constexpr std::array<std::string_view, 10> kRuleTypeNames = {
    "DataItemInList", "NestedDataItemInList", "DGVPInList", "NestedDGVPInList", "True",
    "SumListValues",  "SumDistinctValues",    "RelDataItemInList", "AllDataItemInList", "NextDataItemInList"};

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

bool matchRuleType(std::string_view name, RuleType& type) {
    for (size_t i = 0; i < kRuleTypeNames.size(); ++i) {
        if (equalsIgnoringCase(name, kRuleTypeNames[i])) {
            type = static_cast<RuleType>(i);
            return true;
        }
    }
    return false;
}

bool readWholeNumber(std::string_view text, int32_t& value) { return parseWholeNumber(text, value); }

constexpr CsvDialect kStandard{false, ',', '"'};
constexpr CsvDialect kHeaderSkipping{true, ',', '"'};

const char* const kRuleListMissing = "InputRules - Rule list missing from list database";
const char* const kTriggerRuleMissing = "ImportTriggers  - Rule missing from table";
const char* const kCombinationRuleMissing = "ImportCombination - Rule missing from table";
const char* const kTrimpointNotWhole = "Trimpoint - value is not a whole number";

}  // namespace

// The top bits of a multiplicative hash, as many as the array has slots.
size_t ReferenceLoader::slotOf(const RuleTest& test) const {
    uint64_t hash = reinterpret_cast<uintptr_t>(test.list) * 0x9E3779B97F4A7C15ull;
    hash ^= (uint64_t{static_cast<uint32_t>(test.from)} << 32 | static_cast<uint32_t>(test.to)) * 0xC2B2AE3D27D4EB4Full;
    hash ^= (uint64_t{test.dataItem} << 24 | uint64_t{static_cast<uint8_t>(test.type)} << 16 |
             static_cast<uint16_t>(test.threshold)) *
            0x165667B19E3779F9ull;
    const int shift = 64 - std::countr_zero(testNumbers_.size());
    return static_cast<size_t>(((hash ^ (hash >> 29)) * 0x9E3779B97F4A7C15ull) >> shift);
}

void ReferenceLoader::forgetRuleNumbers() {
    decltype(testNumbers_)().swap(testNumbers_);
    testsNumbered_ = 0;
    decltype(dataItemNumbers_)().swap(dataItemNumbers_);
}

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

uint32_t ReferenceLoader::dataItemNumber(const std::string& dataItem) {
    const auto next = static_cast<uint32_t>(dataItemNumbers_.size() + 1);
    return dataItemNumbers_.try_emplace(dataItem, next).first->second;
}

void ReferenceLoader::growTestNumbers() {
    std::vector<NumberedTest> held;
    held.swap(testNumbers_);
    const size_t slots = std::max<size_t>(1024, held.size() * 2);
    testNumbers_.assign(slots, NumberedTest{});
    for (const NumberedTest& numbered : held) {
        if (numbered.number == 0) continue;
        size_t slot = slotOf(numbered.test);
        while (testNumbers_[slot].number != 0) slot = (slot + 1) & (slots - 1);
        testNumbers_[slot] = numbered;
    }
}

uint32_t ReferenceLoader::testNumber(const Rule& rule, uint32_t dataItem) {
    const RuleTest test{dataItem, rule.type, rule.threshold, rule.from, rule.to, rule.list};
    if ((size_t{testsNumbered_} + 1) * 2 > testNumbers_.size()) growTestNumbers();
    const size_t last = testNumbers_.size() - 1;
    size_t slot = slotOf(test);
    for (; testNumbers_[slot].number != 0; slot = (slot + 1) & last) {
        const uint32_t number = testNumbers_[slot].number;
        if (testNumbers_[slot].test == test) return number <= kLargestRuleTest ? number : 0;
    }
    testNumbers_[slot] = NumberedTest{test, ++testsNumbered_};
    return testsNumbered_ <= kLargestRuleTest ? testsNumbered_ : 0;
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
    // Rows read ahead for a table whose turn never came are dropped unread.
    rulesAhead_.reset();
    listStandIns_.reset();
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
    if (f[0].empty()) return RowResult::skipped;
    Rule rule;
    if (!matchRuleType(f[1], rule.type)) return RowResult::skipped;  // a header line ends here
    rule.dataItem = f[2];
    rule.row = row;
    // Empty position columns keep 1 and 1, an empty threshold 0; a present
    // column that is no whole number resets all three.
    int32_t from = 1, to = 1, threshold = 0;
    bool whole = true;
    if (!f[3].empty()) whole = readWholeNumber(f[3], from) && whole;
    if (!f[4].empty()) whole = readWholeNumber(f[4], to) && whole;
    if (!f[5].empty()) whole = readWholeNumber(f[5], threshold) && whole;
    if (whole) {
        rule.from = from;
        rule.to = to;
        rule.threshold = static_cast<int16_t>(static_cast<uint16_t>(threshold));  // only the low 16 bits count
    }
    const std::string_view listName = f[6];
    if (!listName.empty() && listName != "Default") {
        if (listStandIns_) {
            bool added = false;
            ListStandIn& standIn = findOrAdd(*listStandIns_, listName, &added);
            if (added) standIn.ordinal = static_cast<uint32_t>(listStandIns_->size());
            rule.list = &standIn.list;
            rule.listNumber = standIn.ordinal;
        } else {
            const auto list = findByView(db_.lists_, listName);
            if (list == db_.lists_.end()) {
                rowFailure_ = kRuleListMissing;
                return RowResult::stopped;
            }
            rule.list = &list->second;
        }
    }
    if (rule.dataItem == "Diagnosis" && listName.find("_CC") != std::string_view::npos) rule.dataItem = "DiagnosisCC";
    if (rule.dataItem == "EpiDur" && f[4] == "4") rule.dataItem = "EpiDurArray";
    rule.dataItemKind = fieldKind(rule.dataItem);
    if (!listStandIns_) rule.listNumber = db_.memberships_.numberOf(rule.list);
    const uint32_t dataItem = dataItemNumber(rule.dataItem);
    rule.test = testNumber(rule, dataItem);
    rule.item = dataItem <= kLargestRuleItem ? static_cast<uint8_t>(dataItem) : 0;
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

void ReferenceLoader::prepareRulesAhead(const TableSource& rules) {
    const auto* tokenizer = dynamic_cast<const CsvTokenizer*>(&rules);
    // A thread for the lists costs more than reading a few rules after them.
    if (tokenizer == nullptr || tokenizer->unreadBytes() < spread_.triggerBytesPerThread) return;
    std::vector<CsvTokenizer::Part> whole = tokenizer->splitUnread(1);
    if (whole.size() != 1) return;
    rulesAhead_ = std::make_unique<RulesAhead>();
    rulesAhead_->records = std::move(whole[0].records);
}

void ReferenceLoader::readRulesAhead() {
    listStandIns_ = std::make_unique<boost::unordered_map<std::string, ListStandIn, CodeHash>>();
    readRun(rulesAhead_->records, kRuleFields, true, true, rulesAhead_->read, [this](const Fields& f, int32_t row) {
        return ruleRow(f, row) == RowResult::stored ? RunRow::stored : RunRow::skipped;
    });
}

bool ReferenceLoader::finishRulesAhead(TableLoadReport& report) {
    const std::unique_ptr<RulesAhead> ahead = std::move(rulesAhead_);
    const bool loaded = listStandIns_ && ahead->read.endedAtItsEnd &&
                        !(opener_.requiresRows() && ahead->read.rowsLoaded == 0) && settleRuleLists();
    listStandIns_.reset();
    if (!loaded) {
        // Nothing of them stays: they are read again in order, as if never read.
        decltype(db_.ruleSets_)().swap(db_.ruleSets_);
        forgetRuleNumbers();
        lastRuleSet_ = nullptr;
        return false;
    }
    report.rowsRead = ahead->read.rowsRead;
    report.rowsLoaded = ahead->read.rowsLoaded;
    report.endRow = ahead->read.row;
    report.endedBy = "end of data";
    report.succeeded = true;
    return true;
}

bool ReferenceLoader::settleRuleLists() {
    struct Settled {
        const CodeList* list;
        uint32_t number;
    };
    // By the stand-ins' ordinals, which the rules hold as their list numbers until now.
    std::vector<Settled> settled(listStandIns_->size() + 1);
    for (const auto& [name, standIn] : *listStandIns_) {
        const auto list = findByView(db_.lists_, name);
        if (list == db_.lists_.end()) return false;  // read in order, the rules stop at the first rule naming it
        settled[standIn.ordinal] = Settled{&list->second, db_.memberships_.numberOf(&list->second)};
    }
    for (auto& [name, set] : db_.ruleSets_) {
        for (Rule& rule : set.rules) {
            if (rule.list == nullptr) continue;
            const Settled& held = settled[rule.listNumber];
            rule.list = held.list;
            rule.listNumber = held.number;
        }
    }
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
    const auto readLists = [&, this] {
        return readRows(source, kTable, report, row, 3, true, [this](const Fields& f, int32_t r) { return listRow(f, r); });
    };
    if (!rulesAhead_) return readLists();
    // The rules and the lists touch nothing of each other's until the
    // rules' turn, and the lists' reading alone notes a failure meanwhile.
    TableResult result = TableResult::failed;
    std::exception_ptr failure;
    std::thread lists;
    try {
        lists = std::thread([&] {
            try {
                result = readLists();
            } catch (...) {
                failure = std::current_exception();  // an exception must not leave a thread
            }
        });
    } catch (...) {
        rulesAhead_.reset();  // no thread to be had: the rules are read at their turn
        return readLists();
    }
    try {
        readRulesAhead();
    } catch (...) {
        lists.join();
        throw;
    }
    lists.join();
    if (failure) std::rethrow_exception(failure);
    return result;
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
