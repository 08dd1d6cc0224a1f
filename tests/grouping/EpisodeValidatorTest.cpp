// Field rules check presence, blankness and list membership, substitute
// invalid values and raise flags; every fault is one error entry and no
// rule stops the others.

#include <gtest/gtest.h>

#include <map>
#include <span>
#include <string>
#include <vector>

#include "grouping/EpisodeValidator.h"
#include "records/Records.h"
#include "support/TableFixture.h"

namespace casemix {
namespace {

std::unique_ptr<ReferenceDatabase> validationLists() {
    testing::TableTexts texts;
    texts.validationLists = "Sex,1\nSex,2\nDiagnoses,A01\nDiagnoses,B02\nDurations,5\n";
    return testing::loadTables(texts);
}

struct FieldRuleRow {
    std::string listName;
    bool blankAllowed;
    std::string substitute;
    std::string reportAs;
    std::string flagField;
    std::string fieldName;
};

struct RecordItems {
    std::map<std::string, std::string> values;
    std::map<std::string, TextList> arrays;
};

EpisodeRecord recordOf(const RecordItems& items) {
    EpisodeRecord record;
    for (const auto& [name, value] : items.values) record.setValue(name, value);
    for (const auto& [name, array] : items.arrays) record.arrayRef(name) = array;
    return record;
}

RecordItems itemsOf(const EpisodeRecord& record) {
    RecordItems items;
    for (const auto& [name, value] : record.values) items.values[name] = value;
    for (const auto& [name, array] : record.arrays) items.arrays[name] = array;
    return items;
}

ErrorEntry blank(const char* field) { return plainError(field, "", IsBlank, EpisodeSection); }
ErrorEntry invalid(const char* field, const char* value) { return plainError(field, value, IsInvalid, EpisodeSection); }
ErrorEntry invalidAt(const char* field, const char* value, int32_t index) {
    return indexedError(field, value, index, IsInvalid, EpisodeSection);
}

// Readable in a failure message: "field|value|index|code|section".
std::vector<std::string> describe(const std::vector<ErrorEntry>& entries) {
    std::vector<std::string> lines;
    for (const ErrorEntry& e : entries)
        lines.push_back(e.field + "|" + e.value + "|" + e.index + "|" + std::to_string(e.code) + "|" +
                        std::to_string(e.section));
    return lines;
}

void expectItems(const EpisodeRecord& record, const RecordItems& expected) {
    const RecordItems items = itemsOf(record);
    EXPECT_EQ(items.values, expected.values);
    EXPECT_EQ(items.arrays, expected.arrays);
}

struct ValidatorCase {
    const char* name;
    FieldRuleRow rule;
    RecordItems before;
    bool clean;
    std::vector<ErrorEntry> errors;
    RecordItems after;
};

class EpisodeValidation : public ::testing::Test {
protected:
    void expectCases(const std::vector<ValidatorCase>& cases) {
        for (const ValidatorCase& c : cases) {
            SCOPED_TRACE(c.name);
            EpisodeValidator validator(*database);
            ASSERT_TRUE(validator.addRule(c.rule.listName, c.rule.blankAllowed, c.rule.substitute, c.rule.reportAs,
                                          c.rule.flagField, c.rule.fieldName));
            EpisodeRecord record = recordOf(c.before);
            EXPECT_EQ(validator.validate(record), c.clean);
            EXPECT_EQ(describe(record.errors), describe(c.errors));
            expectItems(record, c.after);

            // The same check of a field the caller has read already.
            EpisodeRecord read = recordOf(c.before);
            const EpisodeValidator::ReadField field{read.findValue(c.rule.fieldName), read.findArray(c.rule.fieldName)};
            if (field.value == nullptr && field.elements == nullptr) continue;
            SCOPED_TRACE("field read by the caller");
            EXPECT_EQ(validator.validate(read, std::span(&field, 1)), c.clean);
            EXPECT_EQ(describe(read.errors), describe(c.errors));
            expectItems(read, c.after);
        }
    }
    std::unique_ptr<ReferenceDatabase> database = validationLists();
};

TEST_F(EpisodeValidation, SingleValues) {
    expectCases({
        {"valid value", {"Sex", false, "", "", "", "SEX"}, {{{"SEX", "1"}}, {}}, true, {}, {{{"SEX", "1"}}, {}}},
        {"empty value", {"Sex", false, "", "", "", "SEX"}, {{{"SEX", ""}}, {}}, false, {blank("SEX")},
         {{{"SEX", ""}}, {}}},
        {"missing value is added empty", {"Sex", false, "", "", "", "SEX"}, {}, false, {blank("SEX")},
         {{{"SEX", ""}}, {}}},
        {"blank reported under the report-as name", {"Sex", false, "", "Gender", "", "SEX"}, {}, false,
         {blank("Gender")}, {{{"SEX", ""}}, {}}},
        {"missing value with blank allowed", {"Sex", true, "9", "", "", "SEX"}, {}, true, {}, {}},
        {"empty value with blank allowed", {"Sex", true, "9", "", "", "SEX"}, {{{"SEX", ""}}, {}}, true, {},
         {{{"SEX", ""}}, {}}},
        {"membership is exact", {"Diagnoses", false, "", "", "", "PDiag"}, {{{"PDiag", "a01"}}, {}}, false,
         {invalid("PDiag", "a01")}, {{{"PDiag", "a01"}}, {}}},
        {"invalid value substituted and flagged", {"Durations", false, "0", "", "EpiDurV", "EpiDur"},
         {{{"EpiDur", "x7"}}, {}}, false, {invalid("EpiDur", "x7")}, {{{"EpiDur", "0"}, {"EpiDurV", "F"}}, {}}},
        {"a flag already present keeps its value", {"Durations", false, "0", "", "EpiDurV", "EpiDur"},
         {{{"EpiDur", "x7"}, {"EpiDurV", "T"}}, {}}, false, {invalid("EpiDur", "x7")},
         {{{"EpiDur", "0"}, {"EpiDurV", "T"}}, {}}},
        {"invalid value reported under the report-as name", {"Sex", true, "", "Gender", "", "SEX"},
         {{{"SEX", "7"}}, {}}, false, {invalid("Gender", "7")}, {{{"SEX", "7"}}, {}}},
        {"no list accepts any value", {"", false, "", "", "F1", "SEX"}, {{{"SEX", "anything"}}, {}}, true, {},
         {{{"SEX", "anything"}}, {}}},
        {"no list still reports a blank", {"", false, "", "", "", "SEX"}, {{{"SEX", ""}}, {}}, false, {blank("SEX")},
         {{{"SEX", ""}}, {}}},
        {"an uncatalogued field is never checked", {"Sex", false, "", "", "", "Colour"}, {}, true, {}, {}},
    });
}

TEST_F(EpisodeValidation, ArrayElements) {
    const RecordItems mixed{{}, {{"Diagnosis", {"A01", "", "Z99"}}}};
    expectCases({
        {"empty elements skipped when blank is allowed", {"Diagnoses", true, "", "", "", "Diagnosis"}, mixed, false,
         {invalidAt("Diagnosis", "Z99", 2)}, mixed},
        {"empty elements are invalid otherwise", {"Diagnoses", false, "", "", "", "Diagnosis"}, mixed, false,
         {invalidAt("Diagnosis", "", 1), invalidAt("Diagnosis", "Z99", 2)}, mixed},
        {"invalid elements substituted, no report-as or flag", {"Diagnoses", true, "R69", "Dx", "F1", "Diagnosis"},
         mixed, false, {invalidAt("Diagnosis", "Z99", 2)}, {{}, {{"Diagnosis", {"A01", "", "R69"}}}}},
        {"an empty array passes", {"Diagnoses", false, "", "", "", "Diagnosis"}, {{}, {{"Diagnosis", {}}}}, true, {},
         {{}, {{"Diagnosis", {}}}}},
        {"missing array is added empty", {"Diagnoses", false, "", "Dx", "", "Diagnosis"}, {}, false,
         {indexedError("Diagnosis", "", 0, IsBlank, EpisodeSection)}, {{}, {{"Diagnosis", {}}}}},
        {"missing array with blank allowed", {"Diagnoses", true, "", "", "", "Diagnosis"}, {}, true, {}, {}},
        {"no list accepts every element", {"", false, "", "", "", "Diagnosis"}, mixed, true, {}, mixed},
        {"a single value of an array's name is not looked at", {"Diagnoses", true, "", "", "", "Diagnosis"},
         {{{"Diagnosis", "Z99"}}, {}}, true, {}, {{{"Diagnosis", "Z99"}}, {}}},
    });
}

TEST_F(EpisodeValidation, EveryRuleAppliesInOrderAndEachFormFillsItsMembers) {
    EpisodeValidator validator(*database);
    EXPECT_TRUE(validator.addRule("Sex", false, "SEX"));
    EXPECT_TRUE(validator.addRule("Sex", false, "2", "HBV"));
    EXPECT_TRUE(validator.addRule("Sex", false, "1", "Virus", "HCV"));
    EXPECT_TRUE(validator.addRule("Durations", false, "0", "Duration", "EpiDurV", "EpiDur"));
    // A list that does not exist adds no rule, so the field goes unchecked.
    EXPECT_FALSE(validator.addRule("NoSuchList", false, "DISDATE"));
    EpisodeRecord record = recordOf({{{"HBV", "x"}, {"HCV", "y"}, {"EpiDur", "z"}}, {}});
    EXPECT_FALSE(validator.validate(record));
    EXPECT_EQ(describe(record.errors), describe({blank("SEX"), invalid("HBV", "x"), invalid("Virus", "y"),
                                                 invalid("Duration", "z")}));
    expectItems(record, {{{"SEX", ""}, {"HBV", "2"}, {"HCV", "1"}, {"EpiDur", "0"}, {"EpiDurV", "F"}}, {}});
}

TEST_F(EpisodeValidation, WithoutRulesEveryRecordIsClean) {
    EpisodeValidator validator(*database);
    EpisodeRecord record;
    EXPECT_TRUE(validator.validate(record));
    EXPECT_TRUE(record.errors.empty());
    EXPECT_TRUE(record.values.empty());
}

class SpellSectionValidator : public EpisodeValidator {
public:
    using EpisodeValidator::EpisodeValidator;
    int32_t sectionIndex() const override { return SpellSection; }
};

TEST_F(EpisodeValidation, EntriesCarryTheValidatorsSection) {
    EpisodeValidator episodes(*database);
    SpellSectionValidator spell(*database);
    for (EpisodeValidator* validator : {&episodes, static_cast<EpisodeValidator*>(&spell)}) {
        validator->addRule("Sex", false, "SEX");
        validator->addRule("Diagnoses", false, "Diagnosis");
        EpisodeRecord record = recordOf({{{"SEX", "7"}}, {{"Diagnosis", {"Q"}}}});
        validator->validate(record);
        ASSERT_EQ(record.errors.size(), 2u);
        for (const ErrorEntry& entry : record.errors) EXPECT_EQ(entry.section, validator->sectionIndex());
    }
    EXPECT_EQ(episodes.sectionIndex(), EpisodeSection);
    EXPECT_EQ(spell.sectionIndex(), SpellSection);
}

}  // namespace
}  // namespace casemix
