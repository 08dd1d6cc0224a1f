#include "cli/TablesDiff.h"

#include <csv.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <strings.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "cli/JsonArrays.h"
#include "cli/TableRows.h"

namespace casemix::cli {

namespace {

using Key = std::vector<std::string>;

const TableLayout kLayouts[7] = {
    {"ValidationLists", {"List", "Value"}, {}, false},
    {"Lists", {"List", "Code"}, {"Value"}, false},
    {"RuleDefs", {"RuleSet"}, {"RuleType,DataItem,From,To,Threshold,List"}, true},
    {"TriggerAndRulesToHrg", {"Component", "CodeKind", "TriggerCode", "Position"},
     {"RuleSet", "HRG", "GateRuleSet", "ErrorCode"}, false},
    {"Combination", {"Code"}, {"RuleSet,Result"}, true},
    {"Code", {"ErrorCode"}, {"Text"}, false},
    {"Trimpoint", {"HRG"}, {"EpisodeTrimpoint", "SpellTrimpointPlanned", "SpellTrimpointOther"}, false},
};

const RowShape kShapes[7] = {{false, 2, 2}, {false, 3, 3}, {false, 7, 7}, {true, 8, 0},
                             {true, 3, 3},  {false, 4, 4}, {false, 6, 0}};

// The rule types a RuleDefs row may name, in any letter case; other rows
// (the header among them) are passed over by the loader.
bool isRuleType(const std::string& name) {
    static constexpr const char* kTypes[] = {"DataItemInList",  "NestedDataItemInList", "DGVPInList",
                                             "NestedDGVPInList", "True",                 "SumListValues",
                                             "SumDistinctValues", "RelDataItemInList",   "AllDataItemInList",
                                             "NextDataItemInList"};
    return std::any_of(std::begin(kTypes), std::end(kTypes),
                       [&](const char* type) { return strcasecmp(type, name.c_str()) == 0; });
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text.append(separator);
        text.append(parts[i]);
    }
    return text;
}

std::string columns(const TableRow& row, size_t first, size_t last) {
    return joined(std::vector<std::string>(row.fields.begin() + static_cast<std::ptrdiff_t>(first),
                                           row.fields.begin() + static_cast<std::ptrdiff_t>(last + 1)),
                  ",");
}

class EntryMap {
public:
    // The first row of a key makes the entry; a later one replaces its value.
    void replace(Key key, std::vector<std::string> value, int64_t line) {
        TableEntry& entry = entries_[key];
        entry.key = std::move(key);
        entry.value = std::move(value);
        entry.line = line;
    }
    // Keeps the first row's line; a set holds a value once.
    void keep(Key key, int64_t line) {
        TableEntry& entry = entries_[key];
        if (entry.line != 0) return;
        entry.key = std::move(key);
        entry.line = line;
    }
    // The entry's rows in file order; the entry starts on its first row.
    void append(Key key, std::string row, int64_t line) {
        TableEntry& entry = entries_[key];
        if (entry.line == 0) {
            entry.key = std::move(key);
            entry.line = line;
        }
        entry.value.push_back(std::move(row));
    }
    std::vector<TableEntry> take() {
        std::vector<TableEntry> entries;
        entries.reserve(entries_.size());
        for (auto& [key, entry] : entries_) entries.push_back(std::move(entry));
        return entries;
    }

private:
    std::map<Key, TableEntry> entries_;
};

}  // namespace

const TableLayout& tableLayout(size_t table) { return kLayouts[table]; }

std::vector<TableEntry> tableEntries(size_t table, std::string_view text) {
    const std::vector<TableRow> rows = readTableRows(text, kShapes[table]);
    EntryMap entries;
    std::map<Key, int> triggerRows;  // rows so far of each component, code kind and trigger code
    for (size_t index = 0; index < rows.size(); ++index) {
        const TableRow& row = rows[index];
        const std::vector<std::string>& f = row.fields;
        switch (table) {
            case 0:
                entries.keep({f[0], f[1]}, row.line);
                break;
            case 1:
                entries.replace({f[0], f[1]}, {f[2]}, row.line);
                break;
            case 2:
                if (!f[0].empty() && isRuleType(f[1])) entries.append({f[0]}, columns(row, 1, 6), row.line);
                break;
            case 3: {
                if (f[4].empty()) break;  // the loader passes over a row without an HRG
                const int position = ++triggerRows[{f[0], f[1], f[2]}];
                entries.replace({f[0], f[1], f[2], std::to_string(position)}, {f[3], f[4], f[6], f[7]}, row.line);
                break;
            }
            case 4:
                if (!f[0].empty()) entries.append({f[0]}, columns(row, 1, 2), row.line);
                break;
            case 5:
                if (f[0] == "HRG6" && f[2].rfind("UZ", 0) == 0) entries.replace({f[2]}, {f[3]}, row.line);
                break;
            case 6:
                if (index > 0 && !f[0].empty()) entries.replace({f[0]}, {f[3], f[4], f[5]}, row.line);
                break;
        }
    }
    return entries.take();
}

bool TableSetDifference::identical() const {
    return std::all_of(tables.begin(), tables.end(), [](const TableDifference& table) { return table.empty(); });
}

TableSetDifference diffTableSets(const TableSetText& before, const TableSetText& after) {
    TableSetDifference difference;
    difference.oldFolder = before.folder;
    difference.newFolder = after.folder;
    difference.oldFingerprint = tableSetFingerprint(before);
    difference.newFingerprint = tableSetFingerprint(after);
    for (size_t table = 0; table < kTableCount; ++table) {
        std::vector<TableEntry> olds = tableEntries(table, before.texts[table]);
        std::vector<TableEntry> news = tableEntries(table, after.texts[table]);
        TableDifference& result = difference.tables.emplace_back();
        result.table = table;
        result.oldEntries = olds.size();
        result.newEntries = news.size();
        // Both lists are in key order: one merge walk pairs them.
        size_t o = 0, n = 0;
        while (o < olds.size() || n < news.size()) {
            if (n == news.size() || (o < olds.size() && olds[o].key < news[n].key)) {
                result.changes.push_back({EntryChangeKind::Removed, std::move(olds[o++]), {}});
                ++result.removed;
            } else if (o == olds.size() || news[n].key < olds[o].key) {
                result.changes.push_back({EntryChangeKind::Added, {}, std::move(news[n++])});
                ++result.added;
            } else {
                if (olds[o].value != news[n].value) {
                    result.changes.push_back({EntryChangeKind::Changed, std::move(olds[o]), std::move(news[n])});
                    ++result.changed;
                }
                ++o, ++n;
            }
        }
    }
    return difference;
}

namespace {

const char* kindName(EntryChangeKind kind) {
    switch (kind) {
        case EntryChangeKind::Added: return "added";
        case EntryChangeKind::Removed: return "removed";
        case EntryChangeKind::Changed: return "changed";
    }
    return "";
}

std::string valueText(const TableDifference& table, const TableEntry& entry) {
    return joined(entry.value, kLayouts[table.table].valueIsList ? "; " : " | ");
}

void appendFormat(std::string& out, const char* format, const std::string& a, const std::string& b = "",
                  const std::string& c = "") {
    const int size = std::snprintf(nullptr, 0, format, a.c_str(), b.c_str(), c.c_str());
    std::string text(static_cast<size_t>(size) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, a.c_str(), b.c_str(), c.c_str());
    text.pop_back();
    out += text;
}

}  // namespace

std::string differenceText(const TableSetDifference& difference) {
    std::string out;
    appendFormat(out, "old tables: %s\n  fingerprint %s\n", difference.oldFolder, difference.oldFingerprint);
    appendFormat(out, "new tables: %s\n  fingerprint %s\n", difference.newFolder, difference.newFingerprint);
    if (difference.identical()) {
        out += "no differences\n";
        return out;
    }
    std::vector<std::string> unchanged;
    for (const TableDifference& table : difference.tables) {
        const TableLayout& layout = kLayouts[table.table];
        if (table.empty()) {
            unchanged.push_back(layout.name);
            continue;
        }
        appendFormat(out, "\n%s (%s", layout.name,
                     joined(std::vector<std::string>(layout.keyColumns.begin(), layout.keyColumns.end()), ", "));
        if (!layout.valueColumns.empty())
            appendFormat(out, " -> %s",
                         joined(std::vector<std::string>(layout.valueColumns.begin(), layout.valueColumns.end()),
                                layout.valueIsList ? "; " : " | "));
        out += "): " + std::to_string(table.oldEntries) + " -> " + std::to_string(table.newEntries) + " entries, " +
               std::to_string(table.added) + " added, " + std::to_string(table.removed) + " removed, " +
               std::to_string(table.changed) + " changed\n";
        for (const EntryChange& change : table.changes) {
            const std::string key = joined(change.key(), " | ");
            const std::string oldLine = std::to_string(change.before.line);
            const std::string newLine = std::to_string(change.after.line);
            switch (change.kind) {
                case EntryChangeKind::Added:
                    appendFormat(out, "  + %s  (new line %s)\n", key, newLine);
                    if (!change.after.value.empty()) appendFormat(out, "      new: %s\n", valueText(table, change.after));
                    break;
                case EntryChangeKind::Removed:
                    appendFormat(out, "  - %s  (old line %s)\n", key, oldLine);
                    if (!change.before.value.empty()) appendFormat(out, "      old: %s\n", valueText(table, change.before));
                    break;
                case EntryChangeKind::Changed:
                    appendFormat(out, "  ~ %s  (old line %s, new line %s)\n", key, oldLine, newLine);
                    appendFormat(out, "      old: %s\n      new: %s\n", valueText(table, change.before),
                                 valueText(table, change.after));
                    break;
            }
        }
    }
    if (!unchanged.empty()) out += "\nunchanged: " + joined(unchanged, ", ") + "\n";
    return out;
}

namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

void writeSide(JsonWriter& writer, const char* name, const TableEntry& entry) {
    writer.Key(name);
    if (entry.line == 0) {
        writer.Null();
        return;
    }
    writer.StartObject();
    writer.Key("line");
    writer.Int64(entry.line);
    writer.Key("value");
    writeTextArray(writer, entry.value);
    writer.EndObject();
}

}  // namespace

std::string differenceJson(const TableSetDifference& difference, bool withChanges) {
    rapidjson::StringBuffer text;
    JsonWriter writer(text);
    writer.StartObject();
    for (const auto& [name, folder, fingerprint] :
         {std::tuple{"old", &difference.oldFolder, &difference.oldFingerprint},
          std::tuple{"new", &difference.newFolder, &difference.newFingerprint}}) {
        writer.Key(name);
        writer.StartObject();
        writer.Key("folder");
        writer.String(*folder);
        writer.Key("fingerprint");
        writer.String(*fingerprint);
        writer.EndObject();
    }
    writer.Key("identical");
    writer.Bool(difference.identical());
    writer.Key("tables");
    writer.StartArray();
    for (const TableDifference& table : difference.tables) {
        const TableLayout& layout = kLayouts[table.table];
        writer.StartObject();
        writer.Key("table");
        writer.String(layout.name);
        for (const auto& [name, count] : {std::pair{"oldEntries", table.oldEntries}, std::pair{"newEntries", table.newEntries},
                                          std::pair{"added", table.added}, std::pair{"removed", table.removed},
                                          std::pair{"changed", table.changed}}) {
            writer.Key(name);
            writer.Uint64(count);
        }
        if (withChanges) {
            writer.Key("keyColumns");
            writer.StartArray();
            for (const char* column : layout.keyColumns) writer.String(column);
            writer.EndArray();
            writer.Key("valueColumns");
            writer.StartArray();
            for (const char* column : layout.valueColumns) writer.String(column);
            writer.EndArray();
            writer.Key("changes");
            writer.StartArray();
            for (const EntryChange& change : table.changes) {
                writer.StartObject();
                writer.Key("change");
                writer.String(kindName(change.kind));
                writer.Key("key");
                writeTextArray(writer, change.key());
                writeSide(writer, "old", change.before);
                writeSide(writer, "new", change.after);
                writer.EndObject();
            }
            writer.EndArray();
        }
        writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
    return std::string(text.GetString(), text.GetSize()) + "\n";
}

namespace {

void appendCsvField(std::string& out, const std::string& field, bool last) {
    // At most twice the field's length, plus the two enclosing quotes.
    std::string quoted(field.size() * 2 + 2, '\0');
    quoted.resize(csv_write(quoted.data(), quoted.size(), field.data(), field.size()));
    out += quoted;
    out += last ? "\n" : ",";
}

}  // namespace

std::string differenceCsv(const TableSetDifference& difference) {
    std::string out = "table,change,key,old_line,old_value,new_line,new_value\n";
    for (const TableDifference& table : difference.tables) {
        for (const EntryChange& change : table.changes) {
            const bool hasOld = change.before.line != 0, hasNew = change.after.line != 0;
            appendCsvField(out, kLayouts[table.table].name, false);
            appendCsvField(out, kindName(change.kind), false);
            appendCsvField(out, joined(change.key(), " | "), false);
            appendCsvField(out, hasOld ? std::to_string(change.before.line) : "", false);
            appendCsvField(out, hasOld ? valueText(table, change.before) : "", false);
            appendCsvField(out, hasNew ? std::to_string(change.after.line) : "", false);
            appendCsvField(out, hasNew ? valueText(table, change.after) : "", true);
        }
    }
    return out;
}

}  // namespace casemix::cli
