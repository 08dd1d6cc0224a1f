#include "grouping/ProgrammeBudgetingCategory.h"

#include "ComponentTables.h"

namespace casemix {
namespace {

using testing::ComponentTables;
using testing::valueOf;

ComponentTables categoryTables() {
    testing::TableTexts texts;
    texts.triggers += "PBC1,ICD,P001,TRUE,02A,,TRUE,\nPBC1,ICD,P002,NEVER,02B,,TRUE,\n";
    return ComponentTables(texts);
}

struct CategoryCase {
    const char* name;
    const char* primary;  // episode: the first diagnosis, spell: "PDiag"; nullptr: absent
    const char* preset;   // "PBC" the record already holds; nullptr: none
    bool result;
    std::string category;
};

const std::vector<CategoryCase> kCases = {
    {"matched", "P001", nullptr, true, "PBC02A"},
    {"no passing entry", "P002", nullptr, true, "PBC02U1"},
    {"no trigger", "Q123", nullptr, true, "PBC02U1"},
    {"empty primary", "", nullptr, false, "PBC02U1"},
    {"absent primary", nullptr, nullptr, false, "PBC02U1"},
    {"a category already given stands", "P001", "PBC99Z", true, "PBC99Z"},
    {"also without a primary", nullptr, "PBC99Z", false, "PBC99Z"},
};

TEST(ProgrammeBudgetingCategory, OfAnEpisodeFromItsFirstDiagnosis) {
    ComponentTables tables = categoryTables();
    ProgrammeBudgetingCategory component;
    ASSERT_TRUE(component.prepare(tables.engine, *tables.database));
    for (const CategoryCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EpisodeRecord record;
        if (c.primary && *c.primary) record.arrays["Diagnosis"] = {c.primary, "P002"};
        if (c.preset) record.setValue("PBC", c.preset);
        EXPECT_EQ(component.apply(record), c.result);
        EXPECT_EQ(valueOf(record, "PBC"), c.category);
    }
}

TEST(ProgrammeBudgetingCategory, OfASpellFromItsPrimaryDiagnosis) {
    ComponentTables tables = categoryTables();
    ProgrammeBudgetingCategory component;
    ASSERT_TRUE(component.prepare(tables.engine, *tables.database));
    for (const CategoryCase& c : kCases) {
        SCOPED_TRACE(c.name);
        SpellRecord spell;
        spell.arrays["Diagnosis"] = {"P001"};  // never consulted for a spell
        if (c.primary) spell.setValue("PDiag", c.primary);
        if (c.preset) spell.setValue("PBC", c.preset);
        EXPECT_EQ(component.applyToSpell(spell), c.result);
        EXPECT_EQ(valueOf(spell, "PBC"), c.category);
        EXPECT_NE(spell.findValue("PDiag"), nullptr);
    }
}

TEST(ProgrammeBudgetingCategory, UnpreparedGivesTheUnknownCategory) {
    ComponentTables tables{testing::TableTexts{}};
    ProgrammeBudgetingCategory component;
    EXPECT_FALSE(component.prepare(tables.engine, *tables.database));
    EpisodeRecord record = testing::makeRecord({{{"Diagnosis", {"P001"}}}, {{"PDiag", "P001"}}});
    EXPECT_FALSE(component.apply(record));
    EXPECT_EQ(valueOf(record, "PBC"), "PBC02U1");
    record.values.erase("PBC");
    EXPECT_FALSE(component.applyToSpell(record));
    EXPECT_EQ(valueOf(record, "PBC"), "PBC02U1");
}

}  // namespace
}  // namespace casemix
