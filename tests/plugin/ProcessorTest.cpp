// Preparation of the processor: the table load, the fan-out to the modes,
// the reasons of a failure, and a repeated preparation that keeps the
// earlier state when its load fails.

#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "DemoTables.h"
#include "plugin/Processor.h"

namespace casemix {
namespace {

using testing::demoTables;

std::string process(Processor& processor, const std::string& request) {
    std::vector<char> buffer(1 << 16);
    processor.Process(0, request.c_str(), buffer.data(), uint32_t(buffer.size()));
    return buffer.data();
}

std::vector<std::string> registeredCodes(const Processor& processor) {
    std::vector<std::string> codes;
    for (const auto& [code, mode] : processor.modeRegistry().entries()) codes.push_back(code);
    return codes;
}

const std::vector<std::string> kAllModes = {"ACC", "APC", "EM", "NAC", "NCC", "NRD", "PCC"};
const std::string kUnknownModeResponse =
    R"({"Success":false,"Errors":[{"Field":"PLUGIN","Message":"Unknown grouping method, please use APC/ACC/PCC/NAC/EM/NCC/RENAL","Value":"","Index":"","Section":"episode"}],"Episodes":[]})";

TEST(Processor, BeforePreparationKnowsNoMode) {
    Processor processor;
    EXPECT_TRUE(processor.modeRegistry().empty());
    EXPECT_EQ(processor.lastPrepareError(), "");
    for (const char* code : {"APC", "ACC", "PCC", "NCC", "NAC", "EM", "NRD", "RENAL"})
        EXPECT_EQ(process(processor, std::string(R"({"Group":")") + code + R"(","Spell":{}})"), kUnknownModeResponse)
            << code;
}

TEST(Processor, RegistersAndPreparesEveryModeOnceTheTablesLoad) {
    Processor processor;
    PlainTextTables tables = demoTables();
    const bool prepared = processor.prepareFrom(tables);

    const PrepareOutcome& outcome = processor.lastPrepareOutcome();
    EXPECT_TRUE(outcome.tablesLoaded);
    EXPECT_EQ(outcome.tables.size(), 7u);
    EXPECT_EQ(registeredCodes(processor), kAllModes);
    std::vector<std::string> preparedCodes;
    std::string reason;
    for (const ModePrepareResult& mode : outcome.modes) {
        preparedCodes.push_back(mode.code);
        if (!mode.prepared) reason += (reason.empty() ? "mode " : "; mode ") + mode.code + " could not be prepared";
    }
    EXPECT_EQ(preparedCodes, kAllModes);
    EXPECT_EQ(processor.lastPrepareError(), reason);
    EXPECT_EQ(prepared, reason.empty());
    // "RENAL" and "apc" are not codes; "NRD" and "APC" are dispatched.
    EXPECT_EQ(process(processor, R"({"Group":"RENAL","Spell":{}})"), kUnknownModeResponse);
    EXPECT_EQ(process(processor, R"({"Group":"apc","Spell":{}})"), kUnknownModeResponse);
    EXPECT_NE(process(processor, R"({"Group":"NRD","Spell":{}})"), kUnknownModeResponse);
    EXPECT_NE(process(processor, R"({"Group":"APC","Spell":{}})"), kUnknownModeResponse);
}

TEST(Processor, FailedTableLoadRegistersNothing) {
    Processor processor;
    PlainTextTables tables = demoTables();
    tables.files.erase("Combination.csv.enc");
    EXPECT_FALSE(processor.prepareFrom(tables));
    EXPECT_FALSE(processor.lastPrepareOutcome().tablesLoaded);
    EXPECT_TRUE(processor.lastPrepareOutcome().modes.empty());
    EXPECT_NE(processor.lastPrepareError().find("Combination.csv.enc"), std::string::npos)
        << processor.lastPrepareError();
    EXPECT_TRUE(processor.modeRegistry().empty());
}

TEST(Processor, RepeatedPreparationStartsEveryModeAfreshAndKeepsTheStateOfAFailedLoad) {
    Processor processor;
    PlainTextTables tables = demoTables();
    const bool first = processor.prepareFrom(tables);
    const bool second = processor.prepareFrom(tables);
    EXPECT_EQ(first, second);
    ASSERT_EQ(registeredCodes(processor), kAllModes);
    for (const auto& [code, mode] : processor.modeRegistry().entries())
        for (const FieldNames* list : {&mode->inputEpisodeFields(), &mode->outputSpellFields(),
                                       &mode->outputEpisodeFields()}) {
            const std::set<std::string> distinct(list->begin(), list->end());
            EXPECT_EQ(distinct.size(), list->size()) << code << " lists a name twice";
        }

    const IModeProcessor* apcBefore = processor.modeRegistry().find("APC");
    const std::string responseBefore = process(processor, R"({"Group":"NRD","Spell":{"Episodes":[{"Id":"1"}]}})");
    PlainTextTables broken = demoTables();
    broken.files.erase("Trimpoint.csv.enc");
    EXPECT_FALSE(processor.prepareFrom(broken));
    EXPECT_NE(processor.lastPrepareError(), "");
    EXPECT_EQ(processor.modeRegistry().find("APC"), apcBefore);
    EXPECT_EQ(registeredCodes(processor), kAllModes);
    EXPECT_EQ(process(processor, R"({"Group":"NRD","Spell":{"Episodes":[{"Id":"1"}]}})"), responseBefore);
}

// Reasons that come before any table is read.
TEST(Processor, PreparationFailsWithItsReason) {
    struct Case {
        const char* name;
        const char* passPhrase;  // nullptr: not set
        const char* folder;
        std::string reasonStart;
    };
    const Case cases[] = {
        {"NoFolder", "x", nullptr, "no table folder given"},
        {"NoPassPhrase", nullptr, "tables/", "no table pass phrase configured"},
        {"FolderWithoutTables", "x", "/nonexistent-casemix-folder/", "cannot open"},
    };
    for (const Case& c : cases) {
        if (c.passPhrase)
            setenv("CASEMIX_TABLE_PASSPHRASE", c.passPhrase, 1);
        else
            unsetenv("CASEMIX_TABLE_PASSPHRASE");
        Processor processor;
        EXPECT_FALSE(processor.Prepare(c.folder)) << c.name;
        EXPECT_TRUE(processor.lastPrepareError().starts_with(c.reasonStart))
            << c.name << ": " << processor.lastPrepareError();
        EXPECT_TRUE(processor.modeRegistry().empty()) << c.name;
    }
    unsetenv("CASEMIX_TABLE_PASSPHRASE");
}

TEST(Processor, ReasonIsClearedBySuccessfulLoadOnlyWhenEveryModeIsReady) {
    Processor processor;
    EXPECT_FALSE(processor.Prepare(nullptr));
    PlainTextTables tables = demoTables();
    const bool prepared = processor.prepareFrom(tables);
    EXPECT_EQ(processor.lastPrepareError().empty(), prepared);
}

std::string compact(const rapidjson::Value& value) {
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    value.Accept(writer);
    return text.GetString();
}

// The document as a host sees it once the real modes are prepared.
TEST(Processor, SchemaDescribesThePreparedModes) {
    Processor processor;
    PlainTextTables tables = demoTables();
    ASSERT_TRUE(processor.prepareFrom(tables)) << processor.lastPrepareError();
    std::vector<char> buffer(1 << 16);
    processor.GetSchema(buffer.data(), uint32_t(buffer.size()));
    rapidjson::Document document;
    document.Parse(buffer.data());
    ASSERT_FALSE(document.HasParseError());
    const rapidjson::Value& modes = document["SpellEpisode"]["Modes"];

    std::vector<std::string> order;
    for (const auto& mode : modes.GetArray()) order.push_back(mode["Name"].GetString());
    ASSERT_EQ(order, (std::vector<std::string>{"APC", "NAC", "EM", "ACC", "NCC", "PCC", "NRD"}));

    struct Case {
        rapidjson::SizeType mode;
        const char* key;
        const char* json;
    };
    const Case cases[] = {
        {0, "MaxEpisodes", "87"},
        {0, "HideSpellOutput", "false"},
        {6, "HideSpellOutput", "true"},
        {6, "Description", R"x("National Renal Dataset (NRD)")x"},
        {0, "InputSpellFields", R"([{"Name":"Id","Type":"string","required":"true","persistOnCopy":"true"}])"},
        {4, "InputSpellFields", R"([{"Name":"Id","Type":"string","persistOnCopy":"true"}])"},
        {2, "InputEpisodeFields",
         R"([{"Name":"Id","Type":"string","required":"true"},{"Name":"Age","Type":"string","required":"true"},)"
         R"({"Name":"AEPatGroup","Type":"string"},{"Name":"Invest","Type":"stringarray"},{"Name":"Treat","Type":"stringarray"}])"},
        {6, "InputEpisodeFields",
         R"([{"Name":"Id","Type":"string","required":"true"},{"Name":"RenalMod","Type":"string","required":"true"},)"
         R"({"Name":"RenalSite","Type":"string","required":"true"},{"Name":"RenalAccess","Type":"string"},)"
         R"({"Name":"HBV","Type":"string","default":"UNK"},{"Name":"HCV","Type":"string","default":"UNK"},)"
         R"({"Name":"HIV","Type":"string","default":"UNK"},{"Name":"Age","Type":"string","required":"true"}])"},
        {3, "OutputSpellFields", R"([{"Name":"Id","Type":"string"},{"Name":"Errors","Type":"errorarray"}])"},
    };
    for (const Case& c : cases) EXPECT_EQ(compact(modes[c.mode][c.key]), c.json) << order[c.mode] << " " << c.key;

    std::string apcDiagnosis;
    for (const auto& field : modes[0]["InputEpisodeFields"].GetArray())
        if (std::string(field["Name"].GetString()) == "Diagnosis") apcDiagnosis = compact(field);
    EXPECT_EQ(apcDiagnosis,
              R"({"Name":"Diagnosis","Type":"stringarray","required":"true","requiredLimit":"1","uppercase":"true","persistOnCopy":"true","persistOnCopyLimit":"1"})");
}

}  // namespace
}  // namespace casemix
