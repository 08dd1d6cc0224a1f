#pragma once
// What a load built, as text: two loads that built the same give the same
// text, so a load in runs can be held against one reading in order.

#include <map>
#include <string>

#include "reference/ReferenceDatabase.h"

namespace casemix::testing {

// Every rule of every rule set, by the rule sets' names, with the list it names.
inline std::string describeRules(const ReferenceDatabase& db) {
    std::map<const CodeList*, std::string> listNames;
    for (const auto& [name, list] : db.codeLists()) listNames[&list] = name;
    std::map<std::string, const RuleSet*> byName;
    for (const auto& [name, set] : db.ruleSets()) byName[name] = &set;
    std::string text;
    for (const auto& [name, set] : byName) {
        text += name + ":";
        for (const Rule& rule : set->rules) {
            const auto list = listNames.find(rule.list);
            text += " " + std::to_string(static_cast<int>(rule.type)) + "/" + rule.dataItem + "/" +
                    (rule.list == nullptr ? "-" : list == listNames.end() ? "(not a list)" : list->second) + "#" +
                    std::to_string(rule.listNumber) + " test " + std::to_string(rule.test) + " item " +
                    std::to_string(rule.item) + " " + std::to_string(rule.from) + ".." + std::to_string(rule.to) +
                    "^" + std::to_string(rule.threshold) + "@" + std::to_string(rule.row);
        }
        text += "\n";
    }
    return text;
}

inline std::string describeReports(const ReferenceDatabase& db) {
    std::string text = db.failureReason() + "\n";
    for (const TableLoadReport& r : db.reports())
        text += r.fileName + " " + std::to_string(r.attempted) + std::to_string(r.opened) + std::to_string(r.succeeded) +
                " loaded " + std::to_string(r.rowsLoaded) + " read " + std::to_string(r.rowsRead) + " ended by " +
                r.endedBy + " at " + std::to_string(r.endRow) + "\n";
    return text;
}

// Every list by name, with its number and each code's value and row, and
// what the code's memberships say of it there.
inline std::string describeLists(const ReferenceDatabase& db) {
    std::map<std::string, const CodeList*> byName;
    for (const auto& [name, list] : db.codeLists()) byName[name] = &list;
    const ListMemberships& memberships = db.listMemberships();
    // The order the table is walked in follows the order the lists went in.
    std::string text = "walked:";
    for (const auto& [name, list] : db.codeLists()) text += " " + name;
    text += "\n";
    for (const auto& [name, list] : byName) {
        const uint32_t number = memberships.numberOf(list);
        text += name + "#" + std::to_string(number) + ":";
        std::map<std::string, ListedValue> codes;
        for (const auto& [code, listed] : *list) codes[code.str()] = listed;
        for (const auto& [code, listed] : codes) {
            const ListedValue* member = memberships.find(code, number);
            text += " " + code + "=" + std::to_string(listed.value) + "@" + std::to_string(listed.row) +
                    (member == nullptr ? " (no membership)"
                     : member->value != listed.value || member->row != listed.row ? " (membership differs)"
                                                                                  : "");
        }
        text += "\n";
    }
    return text;
}

}  // namespace casemix::testing
