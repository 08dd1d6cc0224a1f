// The schema document: its header, the fixed order of the modes, and each
// mode's field entries with their types and catalogue properties.

#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>
#include <vector>

#include "TestModeProcessor.h"
#include "plugin/SchemaWriter.h"

namespace casemix {
namespace {

using testing::TestModeProcessor;

std::string schemaOf(const ModeRegistry& registry) {
    std::vector<char> buffer(1 << 16);
    SchemaWriter(registry).write(buffer.data(), uint32_t(buffer.size()));
    return buffer.data();
}

std::string compact(const rapidjson::Value& value) {
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    value.Accept(writer);
    return text.GetString();
}

TEST(Schema, WithoutModesIsTheHeaderAndAnEmptyList) {
    EXPECT_EQ(schemaOf(ModeRegistry()),
              R"({"SchemaHeader":{"Format":"SpellEpisode","Version":"1.4"},"SpellEpisode":{"Modes":[]}})");
}

// Modes with the lists the real modes publish, so the catalogue's
// properties show as a host sees them.
class SchemaOfModes : public ::testing::Test {
protected:
    SchemaOfModes() {
        apc.setLists({"PROCODET", "Diagnosis", "Procedure", "NotAnItem"}, {"HRG", "UnbundledHRG"}, {"HRG", "SSC"});
        em.setLists({"Age", "AEPatGroup", "Invest", "Treat"}, {}, {"HRG"});
        nrd.setLists({"RenalMod", "RenalSite", "RenalAccess", "HBV", "HCV", "HIV", "Age"}, {}, {"HRG"});
        pcc.setLists({"Diagnosis"}, {}, {"HRG"});
        // Registered out of the document's order, and with two modes missing.
        for (IModeProcessor* mode : std::initializer_list<IModeProcessor*>{&pcc, &nrd, &acc, &em, &apc})
            registry.add(*mode);
        text = schemaOf(registry);
        document.Parse(text.c_str());
    }

    const rapidjson::Value& mode(rapidjson::SizeType i) const { return document["SpellEpisode"]["Modes"][i]; }

    TestModeProcessor apc{"APC", {}, "Admitted Patient Care (APC)", 87, false};
    TestModeProcessor em{"EM", {}, "Emergency Medicine (EM)"};
    TestModeProcessor acc{"ACC", {}, "Adult Critical Care (ACC)"};
    TestModeProcessor pcc{"PCC", {}, "Paediatric Critical Care (PCC)", 99};
    TestModeProcessor nrd{"NRD", {}, "National Renal Dataset (NRD)"};
    ModeRegistry registry;
    std::string text;
    rapidjson::Document document;
};

TEST_F(SchemaOfModes, ListsRegisteredModesInTheFixedOrder) {
    ASSERT_FALSE(document.HasParseError()) << text;
    EXPECT_TRUE(text.starts_with(R"({"SchemaHeader":{"Format":"SpellEpisode","Version":"1.4"},"SpellEpisode":)"));
    std::vector<std::string> names;
    for (const auto& m : document["SpellEpisode"]["Modes"].GetArray()) names.push_back(m["Name"].GetString());
    EXPECT_EQ(names, (std::vector<std::string>{"APC", "EM", "ACC", "PCC", "NRD"}));
}

struct EntryCase {
    const char* name;
    rapidjson::SizeType mode;
    const char* key;
    const char* json;
};

const EntryCase kEntryCases[] = {
    {"ApcConstantsAreANumberAndABoolean", 0, "MaxEpisodes", "87"},
    {"ApcSpellOutputIsShown", 0, "HideSpellOutput", "false"},
    {"OtherSpellOutputIsHidden", 2, "HideSpellOutput", "true"},
    {"ApcSpellInputIsIdWithTheModesOwnProperties", 0, "InputSpellFields",
     R"([{"Name":"Id","Type":"string","required":"true","persistOnCopy":"true"}])"},
    {"OtherSpellInputIsIdWithTheCommonProperty", 1, "InputSpellFields",
     R"([{"Name":"Id","Type":"string","persistOnCopy":"true"}])"},
    {"ApcEpisodeInputsWithOwnListsTypesAndUnregisteredName", 0, "InputEpisodeFields",
     R"([{"Name":"Id","Type":"string","required":"true"},)"
     R"({"Name":"PROCODET","Type":"string","required":"true","default":"XXX","persistOnCopy":"true"},)"
     R"({"Name":"Diagnosis","Type":"stringarray","required":"true","requiredLimit":"1","uppercase":"true","persistOnCopy":"true","persistOnCopyLimit":"1"},)"
     R"({"Name":"Procedure","Type":"stringarray","uppercase":"true"},)"
     R"({"Name":"NotAnItem","Type":"default"}])"},
    {"EmAgeHasOnlyTheModesOwnProperty", 1, "InputEpisodeFields",
     R"([{"Name":"Id","Type":"string","required":"true"},{"Name":"Age","Type":"string","required":"true"},)"
     R"({"Name":"AEPatGroup","Type":"string"},{"Name":"Invest","Type":"stringarray"},{"Name":"Treat","Type":"stringarray"}])"},
    {"PccDiagnosisHasOnlyTheModesOwnProperty", 3, "InputEpisodeFields",
     R"([{"Name":"Id","Type":"string","required":"true"},{"Name":"Diagnosis","Type":"stringarray","uppercase":"true"}])"},
    {"NrdEpisodeInputs", 4, "InputEpisodeFields",
     R"([{"Name":"Id","Type":"string","required":"true"},{"Name":"RenalMod","Type":"string","required":"true"},)"
     R"({"Name":"RenalSite","Type":"string","required":"true"},{"Name":"RenalAccess","Type":"string"},)"
     R"({"Name":"HBV","Type":"string","default":"UNK"},{"Name":"HCV","Type":"string","default":"UNK"},)"
     R"({"Name":"HIV","Type":"string","default":"UNK"},{"Name":"Age","Type":"string","required":"true"}])"},
    {"OutputsStartWithIdAndErrorsAndCarryNoProperties", 0, "OutputSpellFields",
     R"([{"Name":"Id","Type":"string"},{"Name":"Errors","Type":"errorarray"},{"Name":"HRG","Type":"string"},{"Name":"UnbundledHRG","Type":"stringarray"}])"},
    {"EmptyOutputListLeavesIdAndErrors", 2, "OutputSpellFields",
     R"([{"Name":"Id","Type":"string"},{"Name":"Errors","Type":"errorarray"}])"},
    {"EpisodeOutputs", 0, "OutputEpisodeFields",
     R"([{"Name":"Id","Type":"string"},{"Name":"Errors","Type":"errorarray"},{"Name":"HRG","Type":"string"},{"Name":"SSC","Type":"stringarray"}])"},
};

TEST_F(SchemaOfModes, DescribesEachModesFields) {
    ASSERT_FALSE(document.HasParseError()) << text;
    for (const EntryCase& c : kEntryCases) EXPECT_EQ(compact(mode(c.mode)[c.key]), c.json) << c.name;
}

TEST_F(SchemaOfModes, ModeObjectKeysInOrder) {
    std::vector<std::string> keys;
    for (const auto& member : mode(1).GetObject()) keys.push_back(member.name.GetString());
    EXPECT_EQ(keys, (std::vector<std::string>{"Name", "Description", "MaxEpisodes", "HideSpellOutput",
                                              "InputSpellFields", "InputEpisodeFields", "OutputSpellFields",
                                              "OutputEpisodeFields"}));
    EXPECT_STREQ(mode(1)["Description"].GetString(), "Emergency Medicine (EM)");
}

}  // namespace
}  // namespace casemix
