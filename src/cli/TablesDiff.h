#pragma once
// The differences between two table sets, table by table. Each table is
// read as the loader reads it (the same rows count, the same rows end it)
// and keyed by its natural key:
//   ValidationLists       list and value         (presence only)
//   Lists                 list and code          -> value (a later row replaces)
//   RuleDefs              rule set               -> its rules, in file order
//   TriggerAndRulesToHrg  component, code kind, trigger code and position
//                         among that code's rows -> rule set, HRG, gate, error code
//   Combination           code                   -> its rule set and result pairs, in file order
//   Code                  error HRG code         -> text (a later row replaces)
//   Trimpoint             HRG                    -> the three trim points (a later row replaces)
// Values are compared as the text of their columns.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/TableSet.h"

namespace casemix::cli {

struct TableEntry {
    std::vector<std::string> key;
    std::vector<std::string> value;  // columns; for rule sets and combinations one text per row
    int64_t line = 0;                // 1-based line of the deciphered text the entry starts on; 0: absent
};

// What a table's key and value are made of, for headings.
struct TableLayout {
    const char* name;
    std::vector<const char*> keyColumns;
    std::vector<const char*> valueColumns;
    bool valueIsList;  // the value is a list of rows (rule sets, combinations)
};
const TableLayout& tableLayout(size_t table);

// The entries of one table (index into kTableFileNames), in key order.
std::vector<TableEntry> tableEntries(size_t table, std::string_view text);

enum class EntryChangeKind { Added, Removed, Changed };

struct EntryChange {
    EntryChangeKind kind;
    TableEntry before;  // line 0 when added
    TableEntry after;   // line 0 when removed
    const std::vector<std::string>& key() const { return before.line != 0 ? before.key : after.key; }
};

struct TableDifference {
    size_t table = 0;  // index into kTableFileNames
    size_t oldEntries = 0, newEntries = 0;
    size_t added = 0, removed = 0, changed = 0;
    std::vector<EntryChange> changes;  // in key order
    bool empty() const { return changes.empty(); }
};

struct TableSetDifference {
    std::string oldFolder, newFolder;
    std::string oldFingerprint, newFingerprint;
    std::vector<TableDifference> tables;  // all seven, in the fixed order
    bool identical() const;
};

TableSetDifference diffTableSets(const TableSetText& before, const TableSetText& after);

// A person's reading: the fingerprints, then each table's changes.
std::string differenceText(const TableSetDifference& difference);
// For tools: one JSON document (with every change), or CSV rows
// table,change,key,old_line,old_value,new_line,new_value.
// Without the changes, the document holds the fingerprints and each
// table's counts only.
std::string differenceJson(const TableSetDifference& difference, bool withChanges = true);
std::string differenceCsv(const TableSetDifference& difference);

}  // namespace casemix::cli
