#pragma once
// A small table set for one component test: the approach and site lists
// every engine needs, the rule sets that always and never pass, and the
// rows the test adds. Records are built from their arrays and values.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "records/Records.h"
#include "rules/CodeDeleteLogic.h"
#include "rules/RuleEngine.h"
#include "support/TableFixture.h"

namespace casemix::testing {

struct ComponentTables {
    std::unique_ptr<ReferenceDatabase> database;
    RuleEngine engine;
    CodeDeleteLogic codeDeletion;

    // lists, ruleDefs and triggers/combinations are appended to the base rows.
    explicit ComponentTables(TableTexts texts) {
        texts.lists = "Approach,Y751,1\nSite,Z942,1\nNothing,ZZZZ,1\n" + texts.lists;
        texts.ruleDefs = "TRUE,True,Procedure,1,1,0,Default\nNEVER,DataItemInList,SEX,1,1,0,Nothing\n" +
                         texts.ruleDefs;
        database = loadTables(texts);
        EXPECT_TRUE(engine.prepare(*database));
        EXPECT_TRUE(codeDeletion.prepare(*database));
    }
};

struct RecordItems {
    std::vector<std::pair<std::string, TextList>> arrays;
    std::vector<std::pair<std::string, std::string>> values;
};

inline EpisodeRecord makeRecord(const RecordItems& items) {
    EpisodeRecord record;
    for (const auto& [name, codes] : items.arrays) record.arrays[name] = codes;
    for (const auto& [name, value] : items.values) record.values[name] = value;
    return record;
}

// The value of an item, or "<absent>" so that a missing item shows in a failure.
inline std::string valueOf(const EpisodeRecord& record, const std::string& name) {
    const std::string* value = record.findValue(name);
    return value ? *value : "<absent>";
}

}  // namespace casemix::testing
