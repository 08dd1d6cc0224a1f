// The row rules of each reference table, its load-time rewrites and the
// failures that stop loading.
#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "reference/ReferenceDatabase.h"
#include "support/TableFixture.h"

namespace casemix {
namespace {

using testing::loadTables;
using testing::TableTexts;
using testing::tableFiles;

enum Table { kValidationLists, kLists, kRuleDefs, kTriggers, kCombinations, kCodes, kTrimpoints };

TEST(ListsTable, ValueIsAWholeNumberOrMinusOne) {
    struct Case {
        const char* column;
        int32_t stored;
    };
    const std::vector<Case> cases = {{"", -1},   {"abc", -1}, {"+7", 7},        {" 7", -1},
                                     {"-3", -3}, {"2.5", -1}, {"2147483648", -1}, {"-2147483648", INT32_MIN},
                                     {"+", -1}, {"-", -1},  {"999999999", 999999999}, {"-0999999999", -999999999}};
    TableTexts texts;
    for (size_t i = 0; i < cases.size(); ++i) texts.lists += "X,A" + std::to_string(i) + "," + cases[i].column + "\n";
    auto db = loadTables(texts);
    const CodeList* list = db->findCodeList("X");
    ASSERT_NE(list, nullptr);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(list->at("A" + std::to_string(i)), cases[i].stored) << "column \"" << cases[i].column << "\"";
}

TEST(ListsTable, LaterRowReplacesValueAndKeysAreExact) {
    TableTexts texts;
    texts.lists = "X,A01,1\nX,A01,5\nX,a01,2\nX,A01 ,3\nY,A01,7\nX,A01,6\n"
                  "X,LONGCODE99,1\nY,LONGCODE99,4\nX,LONGCODE99,8\nX,LONGCODE98,9\n";
    auto db = loadTables(texts);
    const CodeList& list = *db->findCodeList("X");
    EXPECT_EQ(list.size(), 5u);
    EXPECT_EQ(list.at("A01"), 6);
    EXPECT_EQ(db->findCodeList("x"), nullptr);
    // The rules find the same values through the codes' memberships, a list's rows read out of turn included.
    const ListMemberships& memberships = db->listMemberships();
    const uint32_t x = memberships.numberOf(&list), y = memberships.numberOf(db->findCodeList("Y"));
    ASSERT_NE(memberships.find("A01", x), nullptr);
    EXPECT_EQ(memberships.find("A01", x)->value, 6);
    EXPECT_EQ(memberships.find("A01", x)->row, 6);
    EXPECT_EQ(memberships.find("A01", y)->value, 7);
    EXPECT_EQ(memberships.find("A01 ", x)->value, 3);
    EXPECT_EQ(memberships.find("a01", y), nullptr);
    // Codes too long for a number are told apart by their text.
    EXPECT_EQ(memberships.find("LONGCODE99", x)->value, 8);
    EXPECT_EQ(memberships.find("LONGCODE99", y)->value, 4);
    EXPECT_EQ(memberships.find("LONGCODE98", x)->value, 9);
    EXPECT_EQ(memberships.find("LONGCODE98", y), nullptr);
}

TEST(ValidationListsTable, DuplicatesCollapse) {
    TableTexts texts;
    texts.validationLists = "SEX,1\nSEX,2\nSEX,1\nYESNO,Y\n";
    auto db = loadTables(texts);
    ASSERT_NE(db->findValidationList("SEX"), nullptr);
    EXPECT_EQ(*db->findValidationList("SEX"), (ValidationList{"1", "2"}));
    EXPECT_EQ(db->findValidationList("NONE"), nullptr);
}

// Explanations cite the row of the deciphered text each stored entry came from.
TEST(StoredRows, EveryEntryKnowsItsLineInTheText) {
    TableTexts texts;
    texts.validationLists = "SEX,1\nSEX,2\nSEX,1\n";
    texts.lists = "X,A01,1\nX,B02,2\nX,A01,5\n";
    texts.trimpoints = "HRG,a,b,Episode,Planned,Other\nAA01A,x,y,3,4,5\nBB02B,x,y,1,2,3\n";
    auto db = loadTables(texts);
    const ValidationList& sex = *db->findValidationList("SEX");
    EXPECT_EQ(sex.rowOf("1"), 1) << "a duplicate keeps the row that listed it first";
    EXPECT_EQ(sex.rowOf("2"), 2);
    EXPECT_EQ(sex.rowOf("9"), 0);
    const CodeList& list = *db->findCodeList("X");
    EXPECT_EQ(list.at("A01").row, 3) << "a later row replaces the value and its row";
    EXPECT_EQ(list.at("B02").row, 2);
    ASSERT_NE(db->findTrimpoint("BB02B"), nullptr);
    EXPECT_EQ(db->findTrimpoint("BB02B")->row, 3) << "the header is line 1";
}

TEST(RuleDefsTable, RowsBecomeRulesWithTheirColumns) {
    struct Case {
        const char* row;
        RuleType type;
        const char* dataItem;
        int32_t from, to;
        int16_t threshold;
        bool hasList;
        FieldKind kind;  // of the data item after the rewrites
    };
    const std::vector<Case> cases = {
        {"dataiteminlist,Procedure,2,5,3,L1", RuleType::DataItemInList, "Procedure", 2, 5, 3, true, ArrayField},
        {"NESTEDdataItemInList,Procedure,1,24,2,L1",
         RuleType::NestedDataItemInList, "Procedure", 1, 24, 2, true, ArrayField},
        {"True,Procedure,,,,Default", RuleType::True, "Procedure", 1, 1, 0, false, ArrayField},
        {"True,Procedure,1,1,0,", RuleType::True, "Procedure", 1, 1, 0, false, ArrayField},
        // A present column that is no whole number resets all three.
        {"SumListValues,Diagnosis,2,9,x,L1", RuleType::SumListValues, "Diagnosis", 1, 1, 0, true, ArrayField},
        {"SumListValues,Diagnosis,2, 9,4,L1", RuleType::SumListValues, "Diagnosis", 1, 1, 0, true, ArrayField},
        {"SumDistinctValues,Diagnosis,3,,4,L1", RuleType::SumDistinctValues, "Diagnosis", 3, 1, 4, true, ArrayField},
        {"AllDataItemInList,Procedure,1,24,70000,L1",
         RuleType::AllDataItemInList, "Procedure", 1, 24, 4464, true, ArrayField},
        {"NextDataItemInList,Procedure,1,1,-1,L1",
         RuleType::NextDataItemInList, "Procedure", 1, 1, -1, true, ArrayField},
        {"RelDataItemInList,Procedure,1,1,0,L1", RuleType::RelDataItemInList, "Procedure", 1, 1, 0, true, ArrayField},
        {"DGVPInList,Procedure,1,1,0,L1", RuleType::DGVPInList, "Procedure", 1, 1, 0, true, ArrayField},
        {"NestedDGVPInList,Procedure,1,1,0,L1", RuleType::NestedDGVPInList, "Procedure", 1, 1, 0, true, ArrayField},
        // Rewrites of the data item.
        {"DataItemInList,Diagnosis,2,13,0,CC_CC_List",
         RuleType::DataItemInList, "DiagnosisCC", 2, 13, 0, true, ArrayField},
        {"DataItemInList,Diagnosis,2,13,0,L1", RuleType::DataItemInList, "Diagnosis", 2, 13, 0, true, ArrayField},
        {"DataItemInList,Diagnosisx,2,13,0,CC_CC_List",
         RuleType::DataItemInList, "Diagnosisx", 2, 13, 0, true, NotRegistered},
        {"DataItemInList,EpiDur,1,4,0,L1", RuleType::DataItemInList, "EpiDurArray", 1, 4, 0, true, ArrayField},
        {"DataItemInList,EpiDur,1,04,0,L1", RuleType::DataItemInList, "EpiDur", 1, 4, 0, true, SingleField},
    };
    TableTexts texts;
    texts.lists = "L1,A,1\nCC_CC_List,B,1\n";
    for (size_t i = 0; i < cases.size(); ++i) texts.ruleDefs += "R" + std::to_string(i) + "," + cases[i].row + "\n";
    auto db = loadTables(texts);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].row);
        const RuleSet* set = db->findRuleSet("R" + std::to_string(i));
        ASSERT_NE(set, nullptr);
        ASSERT_EQ(set->rules.size(), 1u);
        const Rule& rule = set->rules[0];
        EXPECT_EQ(set->name, "R" + std::to_string(i));
        EXPECT_EQ(rule.type, cases[i].type);
        EXPECT_EQ(rule.dataItem, cases[i].dataItem);
        EXPECT_EQ(rule.from, cases[i].from);
        EXPECT_EQ(rule.to, cases[i].to);
        EXPECT_EQ(rule.threshold, cases[i].threshold);
        EXPECT_EQ(rule.list != nullptr, cases[i].hasList);
        EXPECT_EQ(rule.dataItemKind, cases[i].kind);
        EXPECT_EQ(rule.row, int32_t(i + 1));
    }
}

TEST(RuleDefsTable, SkipsHeaderAndUnnamedRowsAndKeepsFileOrderAcrossSets) {
    TableTexts texts;
    texts.lists = "L1,A,1\nL2,B,1\n";
    texts.ruleDefs =
        "RuleSet,RuleType,DataItem,From,To,Threshold,List\n"
        ",True,Procedure,1,1,0,Default\n"
        "S,DataItemInList,Procedure,1,24,0,L1\n"
        "T,True,Procedure,1,1,0,Default\n"
        "S,Unknown,Procedure,1,1,0,L1\n"
        "S,DataItemInList,Diagnosis,1,1,0,L2\n";
    auto db = loadTables(texts);
    const RuleSet& s = *db->findRuleSet("S");
    ASSERT_EQ(s.rules.size(), 2u);
    EXPECT_EQ(s.rules[0].list, db->findCodeList("L1"));
    EXPECT_EQ(s.rules[0].row, 3);
    EXPECT_EQ(s.rules[1].list, db->findCodeList("L2"));
    EXPECT_EQ(s.rules[1].row, 6);
    EXPECT_EQ(db->findRuleSet("RuleSet"), nullptr);
    EXPECT_EQ(db->findRuleSet(""), nullptr);
    EXPECT_EQ(db->reports()[kRuleDefs].rowsLoaded, 3);
}

// Rule sets G1, G2 and A for the trigger and combination fixtures.
TableTexts withRuleSets() {
    TableTexts texts;
    texts.ruleDefs = "G1,True,Procedure,1,1,0,Default\nG2,True,Procedure,1,1,0,Default\nA,True,Procedure,1,1,0,\n";
    return texts;
}

TEST(TriggerTable, OnlyTheLastGroupIsExtended) {
    TableTexts texts = withRuleSets();
    texts.triggers +=
        "Core1,OPCS,W371,A,HB11A,,G1,\n"
        "Core1,OPCS,W371,A,HB11B,,G1,UZ05\n"
        "Core1,OPCS,W371,A,HB11C,,G2,\n"
        "Core1,OPCS,W371,A,HB11D,,G1,,extra,columns\n";
    auto db = loadTables(texts);
    const TriggerCodeMap* codes = db->findTriggerCodes("Core1", "OPCS");
    ASSERT_NE(codes, nullptr);
    const TriggerGroupList& groups = codes->at("W371");
    const RuleSet* g1 = db->findRuleSet("G1");
    const RuleSet* g2 = db->findRuleSet("G2");
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].gate, g1);
    EXPECT_EQ(groups[1].gate, g2);
    EXPECT_EQ(groups[2].gate, g1);
    ASSERT_EQ(groups[0].entries.size(), 2u);
    EXPECT_EQ(groups[0].entries[1].hrg, "HB11B");
    EXPECT_EQ(groups[0].entries[1].errorCode, "UZ05");
    EXPECT_EQ(groups[0].entries[1].ruleSet, db->findRuleSet("A"));
    EXPECT_EQ(groups[0].entries[1].row, 3);  // the header is row 1
    EXPECT_EQ(groups[2].entries.at(0).hrg, "HB11D");
    EXPECT_EQ(groups[2].entries.at(0).row, 5);
}

// Each group of the code as "gate:hrg hrg", groups joined by "|".
std::string groupsOf(const ReferenceDatabase& db, const std::string& code) {
    const TriggerCodeMap* codes = db.findTriggerCodes("Core1", "OPCS");
    const TriggerGroupList* groups = codes ? codes->lookup(code) : nullptr;
    std::string shape;
    for (const TriggerGroup& group : groups ? *groups : TriggerGroupList{}) {
        shape += (shape.empty() ? "" : "|") + group.gate->name + ":";
        for (const TriggerEntry& entry : group.entries) shape += (shape.back() == ':' ? "" : " ") + entry.hrg;
    }
    return shape;
}

// The same shape read from the code's laid-out steps, which matching reads:
// a code whose rows come back must not keep steps into groups that moved.
std::string stepsOf(const ReferenceDatabase& db, const std::string& code) {
    const TriggerCodeMap* codes = db.findTriggerCodes("Core1", "OPCS");
    const std::span<const TriggerStep> steps = codes ? codes->candidates(code).steps() : std::span<const TriggerStep>();
    std::string shape;
    for (size_t at = 0; at < steps.size(); at += 1 + steps[at].entries) {
        shape += (shape.empty() ? "" : "|") + steps[at].group().gate->name + ":";
        for (size_t entry = 1; entry <= steps[at].entries && at + entry < steps.size(); ++entry)
            shape += (entry == 1 ? "" : " ") + steps[at + entry].entry().hrg;
    }
    return shape;
}

TEST(TriggerTable, RowsOfACodeThatComesBackOrEndsTheTableJoinItsGroups) {
    struct Case {
        const char* name;
        const char* rows;
        const char* w371;
        const char* w372;
        int rowsLoaded;
        bool loads = true;
    } cases[] = {
        {"a code that comes back under the same gate extends its last group",
         "Core1,OPCS,W371,A,HB11A,,G1,\nCore1,OPCS,W372,A,HB12A,,G1,\nCore1,OPCS,W371,A,HB11B,,G1,\n"
         "Core1,OPCS,W371,A,HB11C,,G2,\n",
         "G1:HB11A HB11B|G2:HB11C", "G1:HB12A", 4},
        {"a code that comes back under another gate starts a group",
         "Core1,OPCS,W371,A,HB11A,,G1,\nCore1,OPCS,W372,A,HB12A,,G1,\nCore1,OPCS,W371,A,HB11B,,G2,\n",
         "G1:HB11A|G2:HB11B", "G1:HB12A", 3},
        {"the rows before a row that stops the table are kept",
         "Core1,OPCS,W371,A,HB11A,,G1,\nCore1,OPCS,W371,A,HB11B,,G2,\nCore1,OPCS,W371,Nowhere,HB11C,,G1,\n",
         "G1:HB11A|G2:HB11B", "", 2, false},
        {"the last code's rows are kept at the end of the table",
         "Core1,OPCS,W372,A,HB12A,,G2,\nCore1,OPCS,W371,A,HB11A,,G1,\nCore1,OPCS,W371,A,HB11B,,G1,\n",
         "G1:HB11A HB11B", "G2:HB12A", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableTexts texts = withRuleSets();
        texts.triggers += c.rows;
        PlainTextTables files = tableFiles(texts);
        auto db = std::make_unique<ReferenceDatabase>();
        EXPECT_EQ(db->loadFrom(files), c.loads) << db->failureReason();
        EXPECT_EQ(groupsOf(*db, "W371"), c.w371);
        EXPECT_EQ(groupsOf(*db, "W372"), c.w372);
        EXPECT_EQ(stepsOf(*db, "W371"), c.w371);
        EXPECT_EQ(stepsOf(*db, "W372"), c.w372);
        EXPECT_EQ(db->reports()[kTriggers].rowsLoaded, c.rowsLoaded);
    }
}

TEST(TriggerTable, CombinationCodeKindOfCoreAndURadComponentsIsStoredAsOPCS) {
    struct Case {
        const char* component;
        const char* kind;
        const char* storedKind;
    };
    const std::vector<Case> cases = {{"Core4", "Combination", "OPCS"},
                                     {"URad1", "Combination", "OPCS"},
                                     {"PCC1", "Combination", "Combination"},
                                     {"Core4", "combination", "combination"},
                                     {"core4", "Combination", "Combination"}};
    TableTexts texts = withRuleSets();
    for (const Case& c : cases) texts.triggers += std::string(c.component) + "," + c.kind + ",W371,A,HC11A,,G1,\n";
    auto db = loadTables(texts);
    for (const Case& c : cases) {
        const TriggerCodeMap* codes = db->findTriggerCodes(c.component, c.storedKind);
        ASSERT_NE(codes, nullptr) << c.component << " " << c.kind;
        EXPECT_EQ(codes->count("W371"), 1u);
    }
    EXPECT_EQ(db->findTriggerCodes("Core4", "Combination"), nullptr);
}

TEST(TriggerTable, RowWithoutHrgIsSkippedEvenWithUnknownRuleSet) {
    TableTexts texts = withRuleSets();
    texts.triggers += "Core1,ICD,A099,Missing,,,Missing,\nCore1,ICD,A099,A,HC11A,,G1,\n";
    auto db = loadTables(texts);
    EXPECT_EQ(db->findTriggerCodes("Core1", "ICD")->at("A099").size(), 1u);
    EXPECT_EQ(db->findTriggerCodes("Core1", "OPCS"), nullptr);
    EXPECT_EQ(db->findTriggerCodes("Core9", "ICD"), nullptr);
}

TEST(CombinationTable, EntriesKeepFileOrderAndRows) {
    TableTexts texts = withRuleSets();
    texts.combinations += "W371,A,W372\n,Missing,X\nW371,G2,W373\n";
    auto db = loadTables(texts);
    const CombinationList* list = db->findCombinations("W371");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].result, "W372");
    EXPECT_EQ((*list)[0].ruleSet, db->findRuleSet("A"));
    EXPECT_EQ((*list)[0].row, 2);
    EXPECT_EQ((*list)[1].result, "W373");
    EXPECT_EQ((*list)[1].row, 4);
    EXPECT_EQ(db->findCombinations(""), nullptr);
}

TEST(CodeTable, StoresOnlyErrorHrgsOfTypeHRG6) {
    TableTexts texts;
    texts.codes = "HRG6,1,UZ01Z,Invalid\nHRG6,1,HC11A,Not an error HRG\nHRG5,1,UZ02Z,Other type\nHRG6,1,UZ01Z,Replaced\n";
    auto db = loadTables(texts);
    EXPECT_EQ(db->errorCodeTexts().size(), 1u);
    EXPECT_EQ(db->errorCodeTexts().at("UZ01Z"), "Replaced");
}

TEST(TrimpointTable, HeaderSkippedAndEmptyNumbersStoredAsZero) {
    TableTexts texts;
    texts.trimpoints += "HC11A,d,x,5,+7,9,more\nHC11B,d,x,,,\n,d,x,1,1,1\n";
    auto db = loadTables(texts);
    EXPECT_EQ(db->findTrimpoint("HRG"), nullptr);
    const TrimpointRecord* a = db->findTrimpoint("HC11A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->key, "HC11A");
    EXPECT_EQ(a->episode, 5);
    EXPECT_EQ(a->spellPlanned, 7);
    EXPECT_EQ(a->spellOther, 9);
    const TrimpointRecord* b = db->findTrimpoint("HC11B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->episode + b->spellPlanned + b->spellOther, 0);
    EXPECT_EQ(db->trimpoints().size(), 2u);
}

TEST(TrimpointTable, NumberThatIsNotWholeFailsTheTableButKeepsEarlierRows) {
    TableTexts texts;
    texts.lists = "L1,A,1\n";
    texts.trimpoints += "HC11A,d,x,5,6,7\nHC11B,d,x,5,6,7x\nHC11C,d,x,1,1,1\n";
    PlainTextTables files = tableFiles(texts);
    ReferenceDatabase db;
    EXPECT_FALSE(db.loadFrom(files));
    EXPECT_NE(db.findTrimpoint("HC11A"), nullptr);
    EXPECT_EQ(db.findTrimpoint("HC11B"), nullptr);
    EXPECT_EQ(db.findTrimpoint("HC11C"), nullptr);
    EXPECT_NE(db.findCodeList("L1"), nullptr);
    EXPECT_EQ(db.failureReason(), "Trimpoint - value is not a whole number (Trimpoint.csv.enc row 3)");
}

TEST(TableEnd, BlankLineOrRowOfWrongWidthEndsTheTableSuccessfully) {
    struct Case {
        const char* name;
        std::string lists;
        int32_t rowsLoaded;
        const char* endedBy;
        int32_t endRow;
    };
    const std::vector<Case> cases = {
        {"blank line", "L,A,1\n\nL,B,2\n", 1, "blank line", 2},
        {"carriage return line", "L,A,1\n\r\nL,B,2\n", 1, "row of 1 columns", 2},
        {"wider row", "L,A,1\nL,B,2,3\nL,C,3\n", 1, "row of 4 columns", 2},
        {"end of data", "L,A,1\nL,B,2\n", 2, "end of data", 3},
        {"padding after the last line", "L,A,1\n\n\n\n", 1, "end of data", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableTexts texts;
        texts.lists = c.lists;
        auto db = loadTables(texts);
        const TableLoadReport& report = db->reports()[kLists];
        EXPECT_TRUE(report.succeeded);
        EXPECT_EQ(report.rowsLoaded, c.rowsLoaded);
        EXPECT_EQ(report.endedBy, c.endedBy);
        EXPECT_EQ(report.endRow, c.endRow);
        EXPECT_EQ(db->findCodeList("L")->size(), size_t(c.rowsLoaded));
    }
}

TEST(StoppingFailure, EndsLoadingWithItsMessageFileAndRow) {
    struct Case {
        const char* name;
        const char* ruleDefs;
        const char* triggers;
        const char* combinations;
        std::string reason;
        Table stoppedAt;
    };
    const std::vector<Case> cases = {
        {"rule list", "A,True,Procedure,1,1,0,\nB,DataItemInList,Procedure,1,1,0,Nowhere\n", "", "",
         "InputRules - Rule list missing from list database (RuleDefs.csv.enc row 2; Lists.csv.enc loaded 0 rows, "
         "ending at row 1 with end of data)", kRuleDefs},
        {"trigger rule set", "A,True,Procedure,1,1,0,\n", "Core1,ICD,A099,Nowhere,HC11A,,A,\n", "",
         "ImportTriggers  - Rule missing from table (TriggerAndRulesToHrg.csv.enc row 2; RuleDefs.csv.enc loaded 1 "
         "rows, ending at row 2 with end of data)", kTriggers},
        {"trigger gate", "A,True,Procedure,1,1,0,\n", "Core1,ICD,A099,A,HC11A,,A,\nCore1,ICD,A099,A,HC11A,,Nowhere,\n", "",
         "ImportTriggers  - Rule missing from table (TriggerAndRulesToHrg.csv.enc row 3; RuleDefs.csv.enc loaded 1 "
         "rows, ending at row 2 with end of data)", kTriggers},
        {"combination rule set", "A,True,Procedure,1,1,0,\n", "", "W371,Nowhere,W372\n",
         "ImportCombination - Rule missing from table (Combination.csv.enc row 2; RuleDefs.csv.enc loaded 1 rows, "
         "ending at row 2 with end of data)", kCombinations},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableTexts texts;
        texts.validationLists = "YESNO,Y\n";
        texts.ruleDefs = c.ruleDefs;
        texts.triggers += c.triggers;
        texts.combinations += c.combinations;
        texts.codes = "HRG6,1,UZ01Z,Invalid\n";
        texts.trimpoints += "HC11A,d,x,1,2,3\n";
        PlainTextTables files = tableFiles(texts);
        ReferenceDatabase db;
        EXPECT_FALSE(db.loadFrom(files));
        EXPECT_EQ(db.failureReason(), c.reason);
        EXPECT_NE(db.findValidationList("YESNO"), nullptr);  // loaded before the stop
        EXPECT_NE(db.findRuleSet("A"), nullptr);
        EXPECT_TRUE(db.errorCodeTexts().empty());             // never reached
        EXPECT_EQ(db.findTrimpoint("HC11A"), nullptr);
        for (int t = 0; t < 7; ++t) EXPECT_EQ(db.reports()[t].attempted, t <= c.stoppedAt) << t;
        EXPECT_FALSE(db.reports()[c.stoppedAt].succeeded);
    }
}

TEST(MissingFile, FailsItsTableAndTheLoadButTheOthersStillLoad) {
    TableTexts texts;
    texts.lists = "L1,A,1\n";
    texts.trimpoints += "HC11A,d,x,1,2,3\n";
    PlainTextTables files = tableFiles(texts);
    files.files.erase("Combination.csv.enc");
    files.files.erase("Code.csv.enc");
    ReferenceDatabase db;
    EXPECT_FALSE(db.loadFrom(files));
    EXPECT_EQ(db.failureReason(), "cannot open Combination.csv.enc");
    EXPECT_FALSE(db.reports()[kCodes].opened);
    EXPECT_EQ(db.reports()[kCodes].endedBy, "cannot open Code.csv.enc");
    EXPECT_NE(db.findTrimpoint("HC11A"), nullptr);
    EXPECT_NE(db.findCodeList("L1"), nullptr);
}

TEST(Reload, ReplacesEveryTableAndLeavesNoReferenceIntoOldData) {
    TableTexts first = withRuleSets();
    first.lists = "L1,A,1\n";
    first.triggers += "Core1,ICD,A099,A,HC11A,,G1,\n";
    first.trimpoints += "HC11A,d,x,1,2,3\n";
    ReferenceDatabase db;
    PlainTextTables firstFiles = tableFiles(first);
    ASSERT_TRUE(db.loadFrom(firstFiles));

    TableTexts second;
    second.lists = "L2,B,2\n";
    second.ruleDefs = "A,DataItemInList,Procedure,1,1,0,Nowhere\n";  // stops before the triggers
    PlainTextTables secondFiles = tableFiles(second);
    EXPECT_FALSE(db.loadFrom(secondFiles));
    EXPECT_EQ(db.findCodeList("L1"), nullptr);
    EXPECT_NE(db.findCodeList("L2"), nullptr);
    EXPECT_EQ(db.findRuleSet("A"), nullptr);
    EXPECT_EQ(db.findTriggerCodes("Core1", "ICD"), nullptr);
    EXPECT_EQ(db.findTrimpoint("HC11A"), nullptr);
    // The codes' memberships are the second set's, found through its directory.
    const ListMemberships& memberships = db.listMemberships();
    const uint32_t l2 = memberships.numberOf(db.findCodeList("L2"));
    ASSERT_NE(memberships.find("B", l2), nullptr);
    EXPECT_EQ(memberships.find("B", l2)->value, 2);
    EXPECT_EQ(memberships.find("A", l2), nullptr);

    PlainTextTables again = tableFiles(first);
    EXPECT_TRUE(db.loadFrom(again));
    EXPECT_EQ(db.failureReason(), "");
    EXPECT_EQ(db.findTriggerCodes("Core1", "ICD")->at("A099")[0].entries[0].ruleSet, db.findRuleSet("A"));
    EXPECT_EQ(db.findTriggerCodes("Core1", "ICD")->candidates("A099").groups, &db.findTriggerCodes("Core1", "ICD")->at("A099"));
    EXPECT_NE(memberships.find("A", memberships.numberOf(db.findCodeList("L1"))), nullptr);
    EXPECT_EQ(memberships.find("B", memberships.numberOf(db.findCodeList("L1"))), nullptr);
}

}  // namespace
}  // namespace casemix
