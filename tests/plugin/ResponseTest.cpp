// Dispatch by "Group" and the response written from the records: key order,
// output lists, extra items, error objects and the mode's failures.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "TestModeProcessor.h"

namespace casemix {
namespace {

using testing::TestModeProcessor;

bool groupEverything(SpellRecord& spell) {
    spell.success = true;
    spell.setValue("HRG", "AA01A");
    spell.arrayRef("UnbundledHRG");
    spell.setValue("NotAnItem", "x");
    spell.setValue("DiagHRG", "DD01D");
    for (EpisodeRecord& episode : spell.episodes) {
        episode.success = true;
        episode.setValue("HRG", "BB02B");
        episode.appendValue("SSC", "1");
        episode.appendValue("SSC", "2");
        episode.setValue("Trimpoint", "5");
        episode.setValue("TraumaHRG", "TT01T");
    }
    return true;
}

bool groupIntoFirstEpisode(SpellRecord& spell) {
    spell.success = true;
    spell.setValue("HRG", "SP");
    if (!spell.episodes.empty()) {
        spell.episodes[0].setValue("HRG", "EP");
        spell.episodes[0].success = true;
        spell.outputRecord = &spell.episodes[0];
    }
    return true;
}

bool failUnprepared(SpellRecord& spell) {
    for (EpisodeRecord& episode : spell.episodes) episode.setValue("HRG", "BB02B");
    spell.addError(messageError("PLUGIN", "F Processor has not been initalised"));
    return false;
}

bool throwMidway(SpellRecord& spell) {
    spell.success = true;
    for (EpisodeRecord& episode : spell.episodes) episode.success = true;
    throw std::runtime_error("malformed number");
}

bool reportEveryErrorForm(SpellRecord& spell) {
    spell.success = true;
    spell.addError(messageError("Age", "Age must be present in every episode"));
    spell.addError(plainError("EpiCount", "88", SpellExceedsEpisodes, SpellSection));
    spell.addError(indexedError("Procedure", "X", 0, UZ05, EpisodeSection));
    spell.addError(ErrorEntry{"F", "v", "", 42, 7});  // outside both catalogues
    for (EpisodeRecord& episode : spell.episodes) {
        episode.addError(indexedError("Diagnosis", "Q99", 1, IsInvalid, EpisodeSection));
        episode.addError(plainError("ADMIMETH", "", IsBlank, SpellSection));
    }
    return true;
}

class Response : public ::testing::Test {
protected:
    Response() {
        grouped.setLists({}, {"HRG", "UnbundledHRG", "EpiCount", "NotAnItem"}, {"HRG", "SSC"});
        redirected.setLists({}, {"HRG"}, {"HRG"});
        failing.setLists({}, {"HRG"}, {"HRG"});
        throwing.setLists({}, {"HRG"}, {"HRG"});
        for (IModeProcessor* mode : {static_cast<IModeProcessor*>(&grouped), static_cast<IModeProcessor*>(&redirected),
                                     static_cast<IModeProcessor*>(&failing), static_cast<IModeProcessor*>(&throwing),
                                     static_cast<IModeProcessor*>(&errors)})
            registry.add(*mode);
    }

    TestModeProcessor grouped{"T", groupEverything};
    TestModeProcessor redirected{"R", groupIntoFirstEpisode};
    TestModeProcessor failing{"F", failUnprepared};
    TestModeProcessor throwing{"X", throwMidway};
    TestModeProcessor errors{"E", reportEveryErrorForm};
    ModeRegistry registry;
};

struct ResponseCase {
    const char* name;
    const char* request;
    const char* response;
};

const ResponseCase kResponseCases[] = {
    {"UnknownModeHasTheEntryAndNoOutputs",
     R"({"Group":"NRD","Spell":{"Id":"S","HRG":"h","Episodes":[{"Id":"E1","HRG":"h"},{"HRG":"h"}]}})",
     R"({"Success":false,"Errors":[{"Field":"PLUGIN","Message":"Unknown grouping method, please use APC/ACC/PCC/NAC/EM/NCC/RENAL","Value":"","Index":"","Section":"episode"}],"Episodes":[{"Id":"E1","Success":false},{"Success":false}]})"},
    {"ModeCodeIsCaseSensitive", R"({"Group":"t","Spell":{}})",
     R"({"Success":false,"Errors":[{"Field":"PLUGIN","Message":"Unknown grouping method, please use APC/ACC/PCC/NAC/EM/NCC/RENAL","Value":"","Index":"","Section":"episode"}],"Episodes":[]})"},
    {"GroupedInListOrderOnlyRegisteredPresentItems",
     R"({"Group":"T","Spell":{"Id":"S","HRG":"in","Episodes":[{"Id":"E1"},{"HRG":"in"}]}})",
     R"({"Success":true,"Id":"S","HRG":"AA01A","UnbundledHRG":[],"Episodes":[{"Id":"E1","Success":true,"HRG":"BB02B","SSC":["1","2"]},{"Success":true,"HRG":"BB02B","SSC":["1","2"]}]})"},
    {"ExtraItemsFollowTheListsAndRepeat",
     R"({"Group":"T","Spell":{"Id":"S","Episodes":[{"Id":"E1"}]},"ExtraSpellItems":["HRG","DiagHRG","Trimpoint"],"ExtraEpisodeItems":["HRG","TraumaHRG","Trimpoint"]})",
     R"({"Success":true,"Id":"S","HRG":"AA01A","UnbundledHRG":[],"HRG":"AA01A","Episodes":[{"Id":"E1","Success":true,"HRG":"BB02B","SSC":["1","2"],"HRG":"BB02B","Trimpoint":"5"}]})"},
    {"NoEpisodesGiveAnEmptyArray", R"({"Group":"T","Spell":{"Id":"S"}})",
     R"({"Success":true,"Id":"S","HRG":"AA01A","UnbundledHRG":[],"Episodes":[]})"},
    {"GroupEndsAtItsFirstNul", R"({"Group":"T\u0000ignored","Spell":{}})",
     R"({"Success":true,"HRG":"AA01A","UnbundledHRG":[],"Episodes":[]})"},
    {"SpellOutputsComeFromTheOutputRecordButIdFromTheSpell",
     R"({"Group":"R","Spell":{"Id":"S","Episodes":[{"Id":"E1"}]}})",
     R"({"Success":true,"Id":"S","HRG":"EP","Episodes":[{"Id":"E1","Success":true,"HRG":"EP"}]})"},
    {"FailingModeKeepsItsEntriesThenTheInternalError",
     R"({"Group":"F","Spell":{"Id":"S","Episodes":[{"Id":"E1"}]}})",
     R"({"Success":false,"Errors":[{"Field":"PLUGIN","Message":"F Processor has not been initalised","Value":"","Index":"","Section":"episode"},{"Field":"PLUGIN","Message":"Internal grouping processor error","Value":"","Index":"","Section":"episode"}],"Episodes":[{"Id":"E1","Success":false}]})"},
    {"ThrowingModeIsAnInternalErrorAndNoSuccess",
     R"({"Group":"X","Spell":{"Id":"S","Episodes":[{"Id":"E1"}]}})",
     R"({"Success":false,"Errors":[{"Field":"PLUGIN","Message":"Internal grouping processor error","Value":"","Index":"","Section":"episode"}],"Episodes":[{"Id":"E1","Success":false}]})"},
    {"ErrorFormsAndSectionsAllKeptDespiteMaxErrors",
     R"({"Group":"E","MaxErrors":1,"Spell":{"Id":"S","Episodes":[{"Id":"E1"}]}})",
     R"({"Success":true,"Errors":[{"Field":"Age","Message":"Age must be present in every episode","Value":"","Index":"","Section":"episode"},{"Field":"EpiCount","Message":"Spell exceeds 87 episodes","Value":"88","Index":""},{"Field":"Procedure","Message":"UZ05 - Invalid procedure for Casemix grouping purposes","Value":"X","Index":"0","Section":"episode"},{"Field":"F","Message":"","Value":"v","Index":""}],"Id":"S","Episodes":[{"Id":"E1","Success":false,"Errors":[{"Field":"Diagnosis","Message":"is invalid","Value":"Q99","Index":"1"},{"Field":"ADMIMETH","Message":"is blank","Value":"","Index":"","Section":"spell"}]}]})"},
    {"UngroupableRequestIsTheEmptyObject", R"({"Group":"T","Spell":"S"})", "{}"},
};

TEST_F(Response, IsWrittenFromTheRecords) {
    for (const ResponseCase& c : kResponseCases) EXPECT_EQ(testing::respond(registry, c.request), c.response) << c.name;
}

// Every control character is escaped; everything else is copied unchanged.
TEST(ResponseEscaping, EscapesExactlyTheControlCharactersQuoteAndBackslash) {
    const char* const kControl[32] = {
        nullptr,   "\\u0001", "\\u0002", "\\u0003", "\\u0004", "\\u0005", "\\u0006", "\\u0007",
        "\\b",     "\\t",     "\\n",     "\\u000B", "\\f",     "\\r",     "\\u000E", "\\u000F",
        "\\u0010", "\\u0011", "\\u0012", "\\u0013", "\\u0014", "\\u0015", "\\u0016", "\\u0017",
        "\\u0018", "\\u0019", "\\u001A", "\\u001B", "\\u001C", "\\u001D", "\\u001E", "\\u001F"};
    struct Case {
        std::string requestText;  // as written inside the request's JSON string
        std::string responseText;
    };
    std::vector<Case> cases;
    for (int c = 1; c < 32; ++c) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
        cases.push_back({escaped, kControl[c]});
    }
    cases.push_back({"\\\"", "\\\""});
    cases.push_back({"\\\\", "\\\\"});
    cases.push_back({"\\/", "/"});
    cases.push_back({"\\u007f", "\x7f"});
    cases.push_back({"\\u00e9\xe2\x82\xac", "\xc3\xa9\xe2\x82\xac"});
    cases.push_back({"a\\tb", "a\\tb"});

    ModeRegistry noModes;
    for (const Case& c : cases) {
        const std::string request = R"({"Group":"T","Spell":{"Episodes":[{"Id":")" + c.requestText + R"("}]}})";
        const std::string expected = R"("Episodes":[{"Id":")" + c.responseText + R"(","Success":false}]})";
        const std::string response = testing::respond(noModes, request.c_str());
        EXPECT_TRUE(response.ends_with(expected)) << c.requestText << " gave " << response;
    }
}

// A deeply nested request must neither overflow the stack nor be refused
// when it is valid.
TEST_F(Response, OfNestedRequestsFollowsTheGrammar) {
    const size_t depth = 100000;
    const std::string arrays = std::string(depth, '[') + std::string(depth, ']');
    std::string objects;
    for (size_t i = 0; i < depth; ++i) objects += R"({"a":)";
    objects += "1" + std::string(depth, '}');
    struct Case {
        const char* name;
        std::string request;
        std::string response;
    };
    const Case cases[] = {
        {"ValidArraysInsideTheSpell", R"({"Group":"T","Spell":{"Deep":)" + arrays + R"(,"Id":"S"}})",
         R"({"Success":true,"Id":"S","HRG":"AA01A","UnbundledHRG":[],"Episodes":[]})"},
        {"ValidObjectsInAnEpisode", R"({"Group":"T","Spell":{"Episodes":[{"Deep":)" + objects + R"(,"Id":"E"}]}})",
         R"({"Success":true,"HRG":"AA01A","UnbundledHRG":[],"Episodes":[{"Id":"E","Success":true,"HRG":"BB02B","SSC":["1","2"]}]})"},
        {"ValidButNoObjectAtTheRoot", arrays, "{}"},
        {"UnclosedArrays", R"({"Group":"T","Spell":{"Deep":)" + arrays.substr(1) + "}}", "{}"},
        {"UnclosedObjects", R"({"Group":"T","Spell":{"Deep":)" + objects.substr(0, objects.size() - 1) + "}}", "{}"},
    };
    for (const Case& c : cases) EXPECT_EQ(testing::respond(registry, c.request.c_str()), c.response) << c.name;
}

}  // namespace
}  // namespace casemix
