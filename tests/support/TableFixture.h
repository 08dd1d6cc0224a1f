#pragma once
// Small reference table sets written as plain CSV in a test, loaded through
// the same loaders as the enciphered files.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "reference/ReferenceDatabase.h"

namespace casemix::testing {

// Each member is one table's plain text. Tables whose first line is a header
// (triggers, combinations, trim points) start with one already.
struct TableTexts {
    std::string validationLists;
    std::string lists;
    std::string ruleDefs;
    std::string triggers = "Component,Kind,Code,RuleSet,HRG,Unused,Gate,Error\n";
    std::string combinations = "Code,RuleSet,Result\n";
    std::string codes;
    std::string trimpoints = "HRG,x,y,Episode,SpellPlanned,SpellOther\n";
};

// The seven texts under their file names, for loads that are meant to fail.
inline PlainTextTables tableFiles(const TableTexts& texts) {
    PlainTextTables opener;
    const std::string* parts[7] = {&texts.validationLists, &texts.lists, &texts.ruleDefs, &texts.triggers,
                                   &texts.combinations, &texts.codes, &texts.trimpoints};
    for (int i = 0; i < 7; ++i) opener.files[ReferenceDatabase::kFileNames[i]] = *parts[i];
    return opener;
}

inline std::unique_ptr<ReferenceDatabase> loadTables(const TableTexts& texts) {
    PlainTextTables opener = tableFiles(texts);
    auto database = std::make_unique<ReferenceDatabase>();
    EXPECT_TRUE(database->loadFrom(opener)) << database->failureReason();
    return database;
}

}  // namespace casemix::testing
