// The pair search of emergency attendances tries each distinct pair once,
// which gives what trying every pair of every position gives: checked
// against that search on generated attendances, their codes repeated and
// reordered, and on rule sets that read the HRG the search changes.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "modes/EMProcessor.h"
#include "reference/ReferenceDatabase.h"
#include "tablefiles/SyntheticTables.h"
#include "support/RecordBuilders.h"
#include "support/TableFixture.h"

namespace casemix {
namespace {

using testing::Arrays;
using testing::episodeWith;
using testing::Values;

struct Attendance {
    Values values;
    Arrays arrays;
};

// The attendance of a generated request.
Attendance attendanceOf(const std::string& request) {
    rapidjson::Document document;
    document.Parse(request.c_str());
    Attendance attendance;
    const rapidjson::Value& episode = document["Spell"]["Episodes"][0];
    for (const auto& item : episode.GetObject()) {
        const std::string name = item.name.GetString();
        if (item.value.IsString()) {
            attendance.values[name] = item.value.GetString();
        } else if (item.value.IsArray()) {
            for (const auto& code : item.value.GetArray()) attendance.arrays[name].push_back(code.GetString());
        }
    }
    return attendance;
}

EpisodeRecord grouped(const EMProcessor& processor, const Attendance& attendance) {
    SpellRecord spell;
    spell.episodes.push_back(episodeWith(attendance.values, attendance.arrays));
    processor.process(spell);
    return spell.episodes.front();
}

void expectSameGrouping(const EMProcessor& distinct, const EMProcessor& every, const Attendance& attendance) {
    const EpisodeRecord expected = grouped(every, attendance);
    const EpisodeRecord actual = grouped(distinct, attendance);
    EXPECT_EQ(actual.values, expected.values);
    EXPECT_EQ(actual.errors, expected.errors);
    EXPECT_EQ(actual.success, expected.success);
}

TEST(EmPairSearch, GeneratedAttendancesGroupAsUnderEveryPair) {
    const SyntheticTableOptions tables{1.0, 3};
    PlainTextTables files = synthesizeTables(tables);
    ReferenceDatabase database;
    ASSERT_TRUE(database.loadFrom(files)) << database.failureReason();
    EMProcessor distinct, every;
    every.searchEveryPair(true);
    distinct.searchEveryPair(false);
    ASSERT_TRUE(distinct.prepare(database));
    ASSERT_TRUE(every.prepare(database));

    std::mt19937 random(14);
    int groupedCount = 0;
    for (const std::string& request : syntheticRequests({"EM", 300, 5, 0, tables})) {
        const Attendance attendance = attendanceOf(request);
        SCOPED_TRACE(request);
        expectSameGrouping(distinct, every, attendance);
        // The same codes, each given again, in another order.
        Attendance repeated = attendance;
        for (auto& [name, codes] : repeated.arrays) {
            const TextList once = codes;
            codes.insert(codes.end(), once.begin(), once.end());
            std::shuffle(codes.begin(), codes.end(), random);
        }
        expectSameGrouping(distinct, every, repeated);
        // Every pair of two attendances at once.
        Attendance merged = attendanceOf(syntheticRequests({"EM", 1, uint32_t(random()), 0, tables}).front());
        for (auto& [name, codes] : merged.arrays)
            codes.insert(codes.begin(), attendance.arrays.at(name).begin(), attendance.arrays.at(name).end());
        expectSameGrouping(distinct, every, merged);
        groupedCount += grouped(distinct, attendance).success ? 1 : 0;
    }
    EXPECT_GT(groupedCount, 250);  // the generated attendances group, so the comparison covers pairs that match
}

TEST(EmPairSearch, RulesThatReadTheHrgKeepEveryPairTried) {
    // Pair 05/08 matches only once the HRG is VB05Z, which pair 05/07 gives:
    // tried again after 05/07, it replaces that HRG.
    testing::TableTexts texts;
    texts.validationLists = "Invest,05\nTreat,07\nTreat,08\nAge,30\n";
    texts.lists = "Approach,Y751,1\nSite,Z942,1\nAfterVB05,VB05Z,1\n";
    texts.ruleDefs =
        "TRUE,True,Procedure,1,1,0,Default\n"
        "AFTER,DataItemInList,HRG,1,1,0,AfterVB05\n";
    texts.triggers +=
        "EM,Combination,I 05+T 07,TRUE,VB05Z,,TRUE,\n"
        "EM,Combination,I 05+T 08,AFTER,VB03Z,,TRUE,\n"
        "EM,AEPatGroup,10,TRUE,VB11Z,,TRUE,\n";
    auto database = testing::loadTables(texts);
    EMProcessor processor;
    ASSERT_TRUE(processor.prepare(*database));
    const EpisodeRecord attendance =
        grouped(processor, {{{"Age", "30"}}, {{"Invest", {"05"}}, {"Treat", {"08", "07", "08"}}}});
    EXPECT_EQ(attendance.values.at("HRG"), "VB03Z");
    EXPECT_EQ(attendance.values.at("PTRE"), "08");
}

TEST(EmPairSearch, AnAttendanceOfAHundredThousandCodesOfEachKindGroups) {
    // Every pair of these would be ten thousand million tries.
    testing::TableTexts texts;
    texts.validationLists = "Age,30\n";
    texts.lists = "Approach,Y751,1\nSite,Z942,1\n";
    texts.ruleDefs = "TRUE,True,Procedure,1,1,0,Default\n";
    texts.triggers +=
        "EM,Combination,I 99990+T 5,TRUE,VB05Z,,TRUE,\n"
        "EM,Combination,I 7+T 99990,TRUE,VB03Z,,TRUE,\n"
        "EM,AEPatGroup,10,TRUE,VB11Z,,TRUE,\n";
    auto database = testing::loadTables(texts);
    EMProcessor processor;
    ASSERT_TRUE(processor.prepare(*database));
    Attendance attendance{{{"Age", "30"}}, {}};
    for (int i = 0; i < 100000; ++i) {
        attendance.arrays["Invest"].push_back(std::to_string(i));
        attendance.arrays["Treat"].push_back(std::to_string(i));
    }
    const EpisodeRecord result = grouped(processor, attendance);
    EXPECT_EQ(result.values.at("HRG"), "VB03Z");
    EXPECT_EQ(result.values.at("PINV"), "7");
    EXPECT_EQ(result.values.at("PTRE"), "99990");
}

}  // namespace
}  // namespace casemix
