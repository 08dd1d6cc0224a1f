// What each rule type answers for a record. Every case also checks that the
// rule left the record as it was (rules look items up without creating
// them), and that it answers the same with its item found once for a match,
// and with its codes' list memberships found once for a match.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "records/Records.h"
#include "reference/ListMemberships.h"
#include "rules/ApproachOrSiteCodes.h"
#include "rules/RuleMaker.h"
#include "rules/RuleTests.h"

namespace casemix {
namespace {

const CodeList kApproach = {{"Y1", 1}};
const CodeList kSite = {{"Z1", 1}, {"Z2", 1}, {"Z3", 1}, {"S", 1}, {"S2", 1}, {"T", 1}};
const ApproachOrSiteCodes kApproachOrSite(&kApproach, &kSite);

const CodeList kSex = {{"1", 0}};
const CodeList kEmptyCode = {{"", 0}};
const CodeList kA = {{"A", 0}};
const CodeList kB = {{"B", 0}};
const CodeList kProcedures = {{"P1", 0}, {"P2", 0}};
const CodeList kValues = {{"A", 2}, {"B", 3}};
const CodeList kNegative = {{"A", 2}, {"N", -1}};
const CodeList kX = {{"X", 0}};
const CodeList kY = {{"Y", 0}};
const CodeList kZ1 = {{"Z1", 0}};
const CodeList kZ2 = {{"Z2", 0}};
const CodeList kZ3 = {{"Z3", 0}};
const CodeList kQ = {{"Q", 0}};
const CodeList kNest = {{"P", 1}, {"S", 2}};
const CodeList kNest3 = {{"P", 1}, {"S", 2}, {"T", 3}};

struct RecordItems {
    std::map<std::string, std::string> values;
    std::map<std::string, TextList> arrays;
};

struct RuleCase {
    const char* name;
    Rule rule;
    RecordItems items;
    bool excludeDominantProcedure;
    bool passes;
};

using testing::makeRule;

// Numbers the list among the memberships and adds its codes; its number.
uint32_t addList(ListMemberships& memberships, const CodeList& list) {
    const uint32_t number = memberships.number(&list);
    for (const auto& [code, value] : list) memberships.add(code, number, value);
    return number;
}

EpisodeRecord recordOf(const RecordItems& items) {
    EpisodeRecord record;
    for (const auto& [name, value] : items.values) record.setValue(name, value);
    for (const auto& [name, array] : items.arrays) record.arrayRef(name) = array;
    return record;
}

void expectCases(const std::vector<RuleCase>& cases) {
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const EpisodeRecord record = recordOf(c.items);
        const RuleInput input{record, kApproachOrSite, c.excludeDominantProcedure};
        EXPECT_EQ(testRule(c.rule, input), c.passes);
        // Numbered with its item, the rule finds the item once and answers the same from then on.
        Rule numbered = c.rule;
        numbered.item = kLargestRuleItem;
        const RuleInput reused{record, kApproachOrSite, c.excludeDominantProcedure};
        EXPECT_EQ(testRule(numbered, reused), c.passes);
        EXPECT_EQ(testRule(numbered, reused), c.passes) << "from the items found";
        if (c.rule.list != nullptr) {
            // Numbered with its list too, the rule asks the codes' memberships.
            ListMemberships memberships;
            Rule listed = numbered;
            listed.listNumber = addList(memberships, *c.rule.list);
            memberships.build();
            const RuleInput withMemberships{record, kApproachOrSite, c.excludeDominantProcedure, &memberships};
            EXPECT_EQ(testRule(listed, withMemberships), c.passes) << "from the memberships";
            EXPECT_EQ(testRule(listed, withMemberships), c.passes) << "from the memberships found";
        }
        const EpisodeRecord untouched = recordOf(c.items);
        EXPECT_EQ(record.values, untouched.values);
        EXPECT_EQ(record.arrays, untouched.arrays);
    }
}

constexpr RuleType kIn = RuleType::DataItemInList;
constexpr RuleType kAll = RuleType::AllDataItemInList;
constexpr RuleType kSum = RuleType::SumListValues;
constexpr RuleType kDistinct = RuleType::SumDistinctValues;
constexpr RuleType kNext = RuleType::NextDataItemInList;
constexpr RuleType kRel = RuleType::RelDataItemInList;
constexpr RuleType kNested = RuleType::NestedDataItemInList;

TEST(DataItemInList, TestsTheSingleValueOrTheInRangeElements) {
    expectCases({
        {"single value in the list", makeRule(kIn, "SEX", &kSex), {{{"SEX", "1"}}, {}}, false, true},
        {"single value not in the list", makeRule(kIn, "SEX", &kSex), {{{"SEX", "2"}}, {}}, false, false},
        {"empty single value listed", makeRule(kIn, "SEX", &kEmptyCode), {{{"SEX", ""}}, {}}, false, true},
        {"missing single value, list holds the empty text", makeRule(kIn, "SEX", &kEmptyCode), {}, false, false},
        {"single item held only as an array", makeRule(kIn, "SEX", &kSex), {{}, {{"SEX", {"1"}}}}, false, false},
        {"uncatalogued item", makeRule(kIn, "Colour", &kSex), {{{"Colour", "1"}}, {{"Colour", {"1"}}}}, false, false},
        {"from 1 to 1 sees only the first element",
         makeRule(kIn, "Diagnosis", &kB, 1, 1), {{}, {{"Diagnosis", {"A", "B"}}}},
         false, false},
        {"first element listed", makeRule(kIn, "Diagnosis", &kA, 1, 1), {{}, {{"Diagnosis", {"A", "B"}}}}, false, true},
        {"from below 1 starts at the first element", makeRule(kIn, "Diagnosis", &kA, -5, 1),
         {{}, {{"Diagnosis", {"A"}}}}, false, true},
        {"to past the end", makeRule(kIn, "Diagnosis", &kB, 2, 99), {{}, {{"Diagnosis", {"A", "B"}}}}, false, true},
        {"to below from holds nothing", makeRule(kIn, "Diagnosis", &kA, 2, 1), {{}, {{"Diagnosis", {"A", "A"}}}}, false,
         false},
        {"missing array", makeRule(kIn, "Diagnosis", &kA, 1, 9), {}, false, false},
        {"no list finds nothing", makeRule(kIn, "SEX", nullptr), {{{"SEX", ""}}, {}}, false, false},
    });
}

TEST(DataItemInList, DiscountsTheDominantProcedureOnlyAsTheFirstListedCode) {
    const auto procedures = [](TextList codes, const char* dominant) {
        return RecordItems{{{"DGVP", dominant}}, {{"Procedure", std::move(codes)}}};
    };
    const Rule onProcedure = makeRule(kIn, "Procedure", &kProcedures, 1, 24);
    expectCases({
        {"a further listed code counts", onProcedure, procedures({"P1", "P2"}, "P1"), true, true},
        {"the dominant procedure alone", onProcedure, procedures({"P1"}, "P1"), true, false},
        {"first listed code is not the dominant one", onProcedure, procedures({"P2", "P1"}, "P1"), true, true},
        {"a second occurrence of the dominant procedure counts", onProcedure, procedures({"P1", "P1"}, "P1"), true,
         true},
        {"unlisted codes before it change nothing", onProcedure, procedures({"X", "P1", "X"}, "P1"), true, false},
        {"without the flag the dominant procedure counts", onProcedure, procedures({"P1"}, "P1"), false, true},
        {"missing DGVP discounts nothing", onProcedure, RecordItems{{}, {{"Procedure", {"P1"}}}}, true, true},
        {"other data items ignore the flag", makeRule(kIn, "Diagnosis", &kProcedures, 1, 24),
         {{{"DGVP", "P1"}}, {{"Diagnosis", {"P1"}}}}, true, true},
        {"names beginning with Procedure use it", makeRule(kIn, "ProcedureOld", &kProcedures, 1, 24),
         {{{"DGVP", "P1"}}, {{"ProcedureOld", {"P1"}}}}, true, false},
    });
}

TEST(AllDataItemInList, FallsBackToTheCodesBeforeCombination) {
    expectCases({
        {"listed code only in the Old array", makeRule(kAll, "Procedure", &kProcedures, 1, 24),
         {{}, {{"Procedure", {"X"}}, {"ProcedureOld", {"P1"}}}}, false, true},
        {"DataItemInList does not look at it", makeRule(kIn, "Procedure", &kProcedures, 1, 24),
         {{}, {{"Procedure", {"X"}}, {"ProcedureOld", {"P1"}}}}, false, false},
        {"listed in the current array", makeRule(kAll, "Procedure", &kProcedures, 1, 24),
         {{}, {{"Procedure", {"P2"}}}}, false, true},
        {"no Old array", makeRule(kAll, "Procedure", &kProcedures, 1, 24), {{}, {{"Procedure", {"X"}}}}, false, false},
        {"current array missing", makeRule(kAll, "Procedure", &kProcedures, 1, 24), {{}, {{"ProcedureOld", {"P1"}}}},
         false, false},
        {"Old array tested in the same range", makeRule(kAll, "Procedure", &kProcedures, 1, 1),
         {{}, {{"Procedure", {"X", "X"}}, {"ProcedureOld", {"X", "P1"}}}}, false, false},
        {"the flag applies to the Old array too", makeRule(kAll, "Procedure", &kProcedures, 1, 24),
         {{{"DGVP", "P1"}}, {{"Procedure", {"P1"}}, {"ProcedureOld", {"P1"}}}}, true, false},
        {"a single item is tested as DataItemInList", makeRule(kAll, "SEX", &kSex), {{{"SEX", "1"}}, {}}, false, true},
    });
}

TEST(SumRules, AddListValuesOfEveryOrOfEachDistinctElement) {
    const RecordItems aab{{}, {{"Diagnosis", {"A", "A", "B"}}}};
    expectCases({
        {"every occurrence counts", makeRule(kSum, "Diagnosis", &kValues, 1, 3, 7), aab, false, true},
        {"distinct codes count once", makeRule(kDistinct, "Diagnosis", &kValues, 1, 3, 7), aab, false, false},
        {"distinct sum reaches its threshold", makeRule(kDistinct, "Diagnosis", &kValues, 1, 3, 5), aab, false, true},
        {"only the range is added", makeRule(kSum, "Diagnosis", &kValues, 2, 3, 6), aab, false, false},
        {"a value of -1 reduces the sum", makeRule(kSum, "Diagnosis", &kNegative, 1, 2, 2),
         {{}, {{"Diagnosis", {"A", "N"}}}}, false, false},
        {"nothing listed, threshold 0", makeRule(kSum, "Diagnosis", &kValues, 1, 3, 0),
         {{}, {{"Diagnosis", {"Q"}}}}, false, true},
        {"nothing listed, distinct, threshold 0", makeRule(kDistinct, "Diagnosis", &kValues, 1, 3, 0),
         {{}, {{"Diagnosis", {"Q"}}}}, false, true},
        {"missing array fails even at threshold 0", makeRule(kSum, "Diagnosis", &kValues, 1, 3, 0), {}, false, false},
        {"no catalogue check",
         makeRule(kSum, "Colour", &kValues, 1, 3, 5), {{}, {{"Colour", {"A", "B"}}}}, false, true},
        {"no list sums 0", makeRule(kSum, "Diagnosis", nullptr, 1, 3, 1), aab, false, false},
        {"no list, threshold 0", makeRule(kDistinct, "Diagnosis", nullptr, 1, 3, 0), aab, false, true},
    });
}

RecordItems gate(const char* field, const char* position, TextList procedures) {
    return RecordItems{{{"GateTriggerField", field}, {"GateTriggerPos", position}},
                       {{"Procedure", std::move(procedures)}}};
}

TEST(NextDataItemInList, TestsTheCodeAfterTheTrigger) {
    expectCases({
        {"code after the trigger listed", makeRule(kNext, "Procedure", &kY), gate("Procedure", "0", {"X", "Y"}), false,
         true},
        {"the trigger itself is not tested",
         makeRule(kNext, "Procedure", &kX), gate("Procedure", "0", {"X", "Y"}), false,
         false},
        {"trigger at the last position", makeRule(kNext, "Procedure", &kY), gate("Procedure", "1", {"X", "Y"}), false,
         false},
        {"a negative position starts at the first element", makeRule(kNext, "Procedure", &kX),
         gate("Procedure", "-7", {"X"}), false, true},
        {"position read as its leading number",
         makeRule(kNext, "Procedure", &kY), gate("Procedure", " +0x", {"X", "Y"}),
         false, true},
        {"position without a number reads 0", makeRule(kNext, "Procedure", &kY), gate("Procedure", "abc", {"X", "Y"}),
         false, true},
        {"another array triggered",
         makeRule(kNext, "Procedure", &kY), gate("Diagnosis", "0", {"X", "Y"}), false, false},
        {"no gate field",
         makeRule(kNext, "Procedure", &kY), RecordItems{{}, {{"Procedure", {"X", "Y"}}}}, false, false},
        {"not catalogued as an array", makeRule(kNext, "Colour", &kY),
         {{{"GateTriggerField", "Colour"}, {"GateTriggerPos", "0"}}, {{"Colour", {"X", "Y"}}}}, false, false},
    });
}

TEST(RelDataItemInList, LooksOnlyAtTheApproachAndSiteCodesAfterTheTrigger) {
    const RecordItems run = gate("Procedure", "0", {"X", "Z1", "Z2", "Q", "Z3"});
    expectCases({
        {"a listed site code in the run", makeRule(kRel, "Procedure", &kZ2), run, false, true},
        {"a code after the run is never looked at", makeRule(kRel, "Procedure", &kZ3), run, false, false},
        {"a listed code that is no approach or site code ends the run", makeRule(kRel, "Procedure", &kQ), run, false,
         false},
        {"empty entries continue the run", makeRule(kRel, "Procedure", &kZ1), gate("Procedure", "0", {"X", "", "Z1"}),
         false, true},
        {"end of the array", makeRule(kRel, "Procedure", &kZ3), gate("Procedure", "0", {"X", "Z1"}), false, false},
        {"no gate field", makeRule(kRel, "Procedure", &kZ1), RecordItems{{}, {{"Procedure", {"X", "Z1"}}}}, false,
         false},
    });
}

TEST(NestedDataItemInList, PassesWhenOneNestHoldsThresholdLevels) {
    const auto codes = [](TextList procedures) { return RecordItems{{}, {{"Procedure", std::move(procedures)}}}; };
    const Rule two = makeRule(kNested, "Procedure", &kNest, 1, 24, 2);
    const Rule three = makeRule(kNested, "Procedure", &kNest3, 1, 24, 3);
    expectCases({
        {"start and a listed site code", two, codes({"P", "S"}), false, true},
        {"a code that is no approach or site ends the nest", two, codes({"P", "Q", "S"}), false, false},
        {"unlisted site codes are passed over", two, codes({"P", "S2", "S"}), false, true},
        {"empty entries are passed over", two, codes({"P", "", "S"}), false, true},
        {"a level above the threshold is passed over", makeRule(kNested, "Procedure", &kNest3, 1, 24, 2),
         codes({"P", "T", "S"}), false, true},
        {"three levels in one nest", three, codes({"P", "S", "T"}), false, true},
        {"a repeated level ends the nest", three, codes({"P", "S", "S", "T"}), false, false},
        {"a new start begins a new nest", two, codes({"P", "P", "S"}), false, true},
        {"a level 2 code starts no nest", two, codes({"S", "S"}), false, false},
        {"threshold 0 passes on the first element", makeRule(kNested, "Procedure", &kNest, 1, 24, 0), codes({"Q"}),
         false, true},
        {"threshold 0 on an empty array", makeRule(kNested, "Procedure", &kNest, 1, 24, 0), codes({}), false, false},
        {"an element past to fails", makeRule(kNested, "Procedure", &kNest, 1, 1, 2), codes({"P", "S"}), false, false},
        {"elements before from are skipped", makeRule(kNested, "Procedure", &kNest, 2, 24, 2), codes({"P", "S"}), false,
         false},
        {"missing array", two, RecordItems{}, false, false},
        {"no list finds no start", makeRule(kNested, "Procedure", nullptr, 1, 24, 1), codes({"P", "S"}), false, false},
    });
}

TEST(NestedDataItemInList, PassesOverTheFirstDominantProcedureOutsideANest) {
    const auto codes = [](const char* dataItem, TextList procedures) {
        return RecordItems{{{"DGVP", "P"}}, {{dataItem, std::move(procedures)}}};
    };
    const Rule onProcedure = makeRule(kNested, "Procedure", &kNest, 1, 24, 2);
    expectCases({
        {"the dominant procedure starts no nest", onProcedure, codes("Procedure", {"P", "S"}), true, false},
        {"a later occurrence starts one", onProcedure, codes("Procedure", {"P", "S", "P", "S"}), true, true},
        {"without the flag", onProcedure, codes("Procedure", {"P", "S"}), false, true},
        {"the flag applies to any data item", makeRule(kNested, "Diagnosis", &kNest, 1, 24, 2),
         codes("Diagnosis", {"P", "S"}), true, false},
        {"no level count follows the passed-over code", makeRule(kNested, "Procedure", &kNest, 1, 24, 0),
         codes("Procedure", {"P"}), true, false},
    });
}

// The rules of one match ask the same codes of several lists, over several
// ranges and arrays: each answer, from the memberships found so far, is the
// one a rule gives alone.
TEST(RulesOfOneMatch, AnswerFromTheMembershipsFoundAsEachAlone) {
    ListMemberships memberships;
    const uint32_t listB = addList(memberships, kB);
    const uint32_t listValues = addList(memberships, kValues);
    const uint32_t listProcedures = addList(memberships, kProcedures);
    const uint32_t listNest = addList(memberships, kNest);
    memberships.build();
    const auto numbered = [](Rule rule, uint8_t item, uint32_t list) {
        rule.item = item;
        rule.listNumber = list;
        return rule;
    };
    constexpr uint8_t kDiagnosis = 1, kProcedure = 2;
    const std::vector<Rule> rules = {
        numbered(makeRule(kIn, "Diagnosis", &kB, 1, 1), kDiagnosis, listB),  // finds the first code only
        numbered(makeRule(kIn, "Diagnosis", &kB, 1, 24), kDiagnosis, listB),
        numbered(makeRule(kSum, "Diagnosis", &kValues, 1, 24, 5), kDiagnosis, listValues),
        numbered(makeRule(kDistinct, "Diagnosis", &kValues, 2, 24, 3), kDiagnosis, listValues),
        numbered(makeRule(kAll, "Procedure", &kProcedures, 1, 24), kProcedure, listProcedures),
        numbered(makeRule(kIn, "Procedure", &kProcedures, 1, 24), kProcedure, listProcedures),
        numbered(makeRule(kNested, "Procedure", &kNest, 1, 24, 2), kProcedure, listNest),
        numbered(makeRule(kIn, "Diagnosis", &kB, 3, 3), kDiagnosis, listB),
    };
    const std::vector<RecordItems> records = {
        {{}, {{"Diagnosis", {"A", "B", "A"}}, {"Procedure", {"X", "P", "S"}}, {"ProcedureOld", {"P2"}}}},
        {{}, {{"Diagnosis", {"B"}}, {"Procedure", {"P1"}}}},
        {{}, {{"Diagnosis", {}}, {"Procedure", {}}}},
        // Longer than the room a match keeps for memberships: its codes are asked code by code.
        {{}, {{"Diagnosis", TextList(200, "A")}, {"Procedure", TextList(200, "P2")}}},
    };
    for (size_t r = 0; r < records.size(); ++r) {
        const EpisodeRecord record = recordOf(records[r]);
        const RuleInput match{record, kApproachOrSite, false, &memberships};
        for (size_t i = 0; i < rules.size(); ++i) {
            const RuleInput alone{record, kApproachOrSite, false};
            EXPECT_EQ(testRule(rules[i], match), testRule(rules[i], alone)) << "record " << r << ", rule " << i;
        }
    }
}

// A rule that says it needs a listed code of its item fails on a record
// whose codes of that item are all unlisted, whatever else the record holds;
// the rules that can pass with nothing listed do not say so.
TEST(ListedNeed, OnlyRulesThatCannotPassWithoutAListedCodeNeedOne) {
    const auto numbered = [](Rule rule, FieldKind kind) {
        rule.item = 1;
        rule.listNumber = 1;
        rule.dataItemKind = kind;
        return rule;
    };
    constexpr ListedNeed kValue = ListedNeed::ListedValue;
    constexpr ListedNeed kArray = ListedNeed::ListedArrayCode;
    constexpr ListedNeed kNothing = ListedNeed::Nothing;
    // Nothing of the rule's own item is listed; the other items are.
    const RecordItems unlisted{{{"SEX", "9"}, {"EpiDur", "A"}, {"GateTriggerField", "Procedure"}, {"GateTriggerPos", "0"}},
                               {{"Procedure", {"X", "Y1", "S", "X"}}, {"Diagnosis", {"P", "P1", "B"}},
                                {"ProcedureOld", {"P", "P1"}}}};
    const struct {
        const char* name;
        Rule rule;
        ListedNeed needs;
        bool passesUnlisted;  // for the rules that need nothing
    } cases[] = {
        {"single value", numbered(makeRule(kIn, "SEX", &kSex), SingleField), kValue, false},
        {"array", numbered(makeRule(kIn, "Procedure", &kProcedures), ArrayField), kArray, false},
        {"uncatalogued item", numbered(makeRule(kIn, "Colour", &kSex), NotRegistered), kNothing, false},
        {"nest of two", numbered(makeRule(kNested, "Procedure", &kNest, 1, 24, 2), ArrayField), kArray, false},
        {"nest of none", numbered(makeRule(kNested, "Procedure", &kNest, 1, 24, 0), ArrayField), kNothing, true},
        {"sum", numbered(makeRule(kSum, "Procedure", &kValues, 1, 24, 1), ArrayField), kArray, false},
        {"sum of 0", numbered(makeRule(kSum, "Procedure", &kValues, 1, 24, 0), ArrayField), kNothing, true},
        {"distinct sum", numbered(makeRule(kDistinct, "Procedure", &kValues, 1, 24, 2), ArrayField), kArray, false},
        {"distinct sum of 0", numbered(makeRule(kDistinct, "Procedure", &kValues, 1, 24, 0), ArrayField), kNothing,
         true},
        {"next", numbered(makeRule(kNext, "Procedure", &kZ1), ArrayField), kArray, false},
        {"rel", numbered(makeRule(kRel, "Procedure", &kZ1), ArrayField), kArray, false},
        {"the codes before combination count", numbered(makeRule(kAll, "Procedure", &kProcedures), ArrayField),
         kNothing, true},
        {"True", numbered(makeRule(RuleType::True, "Procedure", &kProcedures), ArrayField), kNothing, true},
        {"no list", numbered(makeRule(kIn, "Procedure", nullptr), ArrayField), kNothing, false},
    };
    const EpisodeRecord record = recordOf(unlisted);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(listedNeedOf(c.rule), c.needs);
        const bool passes = testRule(c.rule, RuleInput{record, kApproachOrSite, false});
        EXPECT_EQ(passes, c.needs == kNothing && c.passesUnlisted);
    }
    // Without its item's or its list's number a rule says nothing.
    Rule unnumbered = makeRule(kIn, "SEX", &kSex);
    unnumbered.dataItemKind = SingleField;
    EXPECT_EQ(listedNeedOf(unnumbered), kNothing);
}

TEST(OtherRuleTypes, TrueAlwaysPassesAndTheDominantProcedureTypesFail) {
    expectCases({
        {"True on an empty record", makeRule(RuleType::True, "Procedure", nullptr), {}, false, true},
        {"DGVPInList", makeRule(RuleType::DGVPInList, "Procedure", &kProcedures, 1, 24),
         {{{"DGVP", "P1"}}, {{"Procedure", {"P1"}}}}, false, false},
        {"NestedDGVPInList", makeRule(RuleType::NestedDGVPInList, "Procedure", &kProcedures, 1, 24),
         {{{"DGVP", "P1"}}, {{"Procedure", {"P1"}}}}, false, false},
    });
}

}  // namespace
}  // namespace casemix
