#include "reference/CodeMap.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reference/Rule.h"
#include "reference/Trigger.h"

namespace casemix {
namespace {

// Codes that differ only where a flat index could confuse them: in length
// alone, in a zero byte, across the seven-byte limit of a short code, and
// the empty code, whose number is 0.
const std::vector<std::string> kCodes = {
    "", "A", "AB", "A0", "W371", "W3710", "1234567", "12345678", "123456789ABCDEFG", std::string("A\0", 2),
    std::string("\0", 1),
};

TEST(CodeMap, IndexedLookupAgreesWithTheMap) {
    struct Case {
        const char* name;
        bool indexed;
        size_t filler;  // further codes, so that the index grows past its first size
    };
    for (const Case& c : {Case{"by hand, not indexed", false, 0}, Case{"indexed", true, 0},
                          Case{"indexed, thousands of codes", true, 5000}}) {
        SCOPED_TRACE(c.name);
        CodeList list;
        for (size_t i = 0; i < kCodes.size(); ++i) list[kCodes[i]] = ListedValue(static_cast<int32_t>(i), 10 + i);
        for (size_t i = 0; i < c.filler; ++i) list["F" + std::to_string(i)] = ListedValue(-1);
        if (c.indexed) list.index();
        for (size_t i = 0; i < kCodes.size(); ++i) {
            const ListedValue* found = list.lookup(kCodes[i]);
            ASSERT_NE(found, nullptr) << i;
            EXPECT_EQ(found->value, static_cast<int32_t>(i));
            EXPECT_EQ(found->row, static_cast<int32_t>(10 + i));
        }
        for (const char* absent : {"B", "W37", "W3711", "1234566", "12345679", "123456789ABCDEFH", "F5000"})
            EXPECT_EQ(list.lookup(absent), nullptr) << absent;
        for (size_t i = 0; i < c.filler; i += 997) EXPECT_NE(list.lookup("F" + std::to_string(i)), nullptr);
    }
}

TEST(CodeMap, LookupPointsIntoTheTableAndSurvivesCopiesAndClearing) {
    TriggerCodeMap codes;
    codes["W371"].resize(2);
    codes["LONGCODE1"].resize(3);
    codes.index();
    EXPECT_EQ(codes.lookup("W371"), &codes.at("W371"));
    EXPECT_EQ(codes.lookup("LONGCODE1"), &codes.at("LONGCODE1"));

    // A copy points into its own entries, not the original's.
    const TriggerCodeMap copy = codes;
    EXPECT_EQ(copy.lookup("W371"), &copy.at("W371"));
    EXPECT_EQ(copy.lookup("W371")->size(), 2u);

    const TriggerCodeMap moved = std::move(codes);
    EXPECT_EQ(moved.lookup("LONGCODE1"), &moved.at("LONGCODE1"));

    TriggerCodeMap cleared = copy;
    cleared.clear();
    EXPECT_EQ(cleared.lookup("W371"), nullptr);
    cleared["W371"].resize(1);
    EXPECT_EQ(cleared.lookup("W371")->size(), 1u) << "a cleared table is looked up in its map until indexed again";
}

// A compiled table's steps belong to the table: a copy's lead to its own
// groups, a moved table's still lead to the groups it took, and a cleared
// table finds nothing.
TEST(CodeMap, CompiledTriggerStepsStayWithTheirTable) {
    TriggerCodeMap codes;
    codes["W371"].resize(2);
    codes["LONGCODE1"].resize(1);
    for (TriggerGroup& group : codes["W371"]) group.entries.resize(3);
    codes.compile();
    const auto expectOwnSteps = [](const TriggerCodeMap& table) {
        const TriggerCandidates found = table.candidates("W371");
        ASSERT_EQ(found.groups, &table.at("W371"));
        ASSERT_EQ(found.steps().size(), 8u) << "two gates, three entries each";
        EXPECT_EQ(&found.steps()[0].group(), &table.at("W371")[0]);
        EXPECT_EQ(&found.steps()[4].group(), &table.at("W371")[1]);
        EXPECT_EQ(&found.steps()[7].entry(), &table.at("W371")[1].entries[2]);
        EXPECT_EQ(table.candidates("LONGCODE1").groups, &table.at("LONGCODE1"));
        EXPECT_FALSE(table.candidates("W37"));
    };
    expectOwnSteps(codes);
    const TriggerCodeMap copy = codes;
    expectOwnSteps(copy);
    const TriggerCodeMap moved = std::move(codes);
    expectOwnSteps(moved);
    TriggerCodeMap cleared = copy;
    cleared.clear();
    EXPECT_FALSE(cleared.candidates("W371"));
    EXPECT_FALSE(cleared.compiled());
}

// The trigger codes a mode looks up itself (renal modalities, emergency
// patient groups): exactly the code looked up, short or long, and nothing
// before the table is indexed or compiled differs from after.
TEST(CodeMap, TriggerCodesFindTheGroupsOfTheCodeAndNoOther) {
    TriggerCodeMap codes;
    const std::vector<std::string> listed = {"", "HD", "H", "HDX", "ABCDEFG", "ABCDEFGH", "ABCDEFGHIJ"};
    for (size_t i = 0; i < listed.size(); ++i) codes[listed[i]].resize(i + 1);
    for (int stage : {0, 1, 2}) {
        if (stage == 1) codes.index();
        if (stage == 2) codes.compile();
        for (const std::string& code : listed) EXPECT_EQ(codes.lookup(code), &codes.at(code)) << code;
        for (const char* code : {"hd", "D", "HDXY", "ABCDEF", "ABCDEFGI", "ABCDEFGHI", " "})
            EXPECT_EQ(codes.lookup(code), nullptr) << code;
    }
}

}  // namespace
}  // namespace casemix
