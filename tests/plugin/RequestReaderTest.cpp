// How a request's JSON becomes a spell record with its episode records.

#include <gtest/gtest.h>

#include <string>

#include "plugin/RequestReader.h"

namespace casemix {
namespace {

// "k=v" for single items, "k=[a,b]" for lists, episodes after " | ".
std::string describe(const EpisodeRecord& record) {
    std::string text;
    for (const auto& [name, value] : record.values) text += name + "=" + value + ";";
    for (const auto& [name, list] : record.arrays) {
        text += name + "=[";
        for (size_t i = 0; i < list.size(); ++i) text += (i ? "," : "") + list[i];
        text += "];";
    }
    return text;
}

std::string describe(const SpellRecord& spell) {
    std::string text = describe(static_cast<const EpisodeRecord&>(spell));
    for (const EpisodeRecord& episode : spell.episodes) text += " | " + describe(episode);
    return text;
}

struct MappingCase {
    const char* name;
    std::string request;
    std::string records;
};

void PrintTo(const MappingCase& c, std::ostream* out) { *out << c.name; }

class RequestMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(RequestMapping, FillsTheRecords) {
    SpellRecord spell;
    GroupingRequest request;
    std::string text(GetParam().request.size() + 1, '\0');
    ASSERT_TRUE(RequestReader::read(GetParam().request, text.data(), spell, request));
    EXPECT_EQ(describe(spell), GetParam().records);
    EXPECT_EQ(request.group, "T");
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Requests, RequestMapping,
    ::testing::Values(
        MappingCase{"StringsAndArrays",
                    R"({"Group":"T","Spell":{"Id":"S1","BP":["a","b"]}})", "Id=S1;BP=[a,b];"},
        MappingCase{"NonStringElementsSkipped",
                    R"({"Group":"T","Spell":{"Episodes":[{"Diagnosis":["A01",7,null,{},["x"],"B02"]}]}})",
                    " | Diagnosis=[A01,B02];"},
        MappingCase{"ArrayWithoutStringsLeavesNameAbsent",
                    R"({"Group":"T","Spell":{"Episodes":[{"Diagnosis":[],"Procedure":[1,true]}]}})", " | "},
        MappingCase{"NumbersBooleansNullsObjectsIgnored",
                    R"({"Group":"T","Spell":{"Episodes":[{"Age":42,"Id":7,"SEX":true,"X":null,"Y":{"a":"b"}}]}})",
                    " | "},
        MappingCase{"LaterStringReplacesLaterArrayAppends",
                    R"({"Group":"T","Spell":{"Id":"a","Id":"b","BP":["1"],"BP":["2"]}})", "Id=b;BP=[1,2];"},
        MappingCase{"NameInBothMapsIndependently",
                    R"({"Group":"T","Spell":{"HRG":"x","HRG":["y"]}})", "HRG=x;HRG=[y];"},
        MappingCase{"EveryEpisodesMemberAddsEpisodesInOrder",
                    R"({"Group":"T","Spell":{"Episodes":[{"Id":"1"}],"Id":"S","Episodes2":[{"Id":"2"},{"Id":"3"}]}})",
                    "Id=S; | Id=1; | Id=2; | Id=3;"},
        MappingCase{"EpisodesMemberThatIsNoArrayIgnored",
                    R"({"Group":"T","Spell":{"Episodes":"E","EpisodesX":{"Id":"1"},"Id":"S"}})", "Id=S;"},
        MappingCase{"ShorterNameIsAnOrdinaryItem",
                    R"({"Group":"T","Spell":{"Episode":["a"]}})", "Episode=[a];"},
        MappingCase{"ElementThatIsNoObjectSkipped",
                    R"({"Group":"T","Spell":{"Episodes":["E",3,null,[],{"Id":"1"}]}})", " | Id=1;"},
        MappingCase{"EmptyEpisodeObjectIsAnEpisode",
                    R"({"Group":"T","Spell":{"Episodes":[{}]}})", " | "},
        MappingCase{"EmptyTextIsPresent",
                    R"({"Group":"T","Spell":{"Id":""}})", "Id=;"},
        MappingCase{"TextsEndAtTheFirstNul",
                    R"({"Group":"T\u0000x","Spell":{"Id":"ab\u0000cd","BP":["x\u0000y"]}})", "Id=ab;BP=[x];"},
        MappingCase{"EscapedReverseSolidusBeforeU0000IsNoNul",
                    R"({"Group":"T","Spell":{"Id":"a\\u0000b","BP":["\\u0000"]}})", "Id=a\\u0000b;BP=[\\u0000];"},
        MappingCase{"MemberNamesEndAtTheFirstNul",
                    R"({"Group":"T","Spell":{"Id\u0000x":"a","Epis\u0000odes":[{"Id":"1"}]}})", "Id=a;"},
        MappingCase{"TopLevelNamesEndAtTheFirstNulToo",
                    R"({"Group\u0000x":"T","Spell\u0000":{"Id":"S"}})", "Id=S;"},
        MappingCase{"FirstOfTwoSpellsIsRead",
                    R"({"Group":"T","Spell":{"Id":"1"},"Spell":{"Id":"2"}})", "Id=1;"},
        MappingCase{"DeeplyNestedIsReadOnceOnly",
                    R"({"Group":"T","Spell":{"Id":"S","BP":["a"],"Episodes":[{"Id":"1"}],"Deep":)" +
                        std::string(40, '[') + std::string(40, ']') + R"(,"X":"y"}})",
                    "Id=S;X=y;BP=[a]; | Id=1;"},
        MappingCase{"EpisodesInsideAnEpisodeIsAnItem",
                    R"({"Group":"T","Spell":{"Episodes":[{"Episodes":["a"],"X":[["b"],"c"],"Y":{"Z":"d"}}]}})",
                    " | Episodes=[a];X=[c];"},
        MappingCase{"UnescapedTexts",
                    R"({"Group":"T","Spell":{"Id":"a\"b\\c\u00e9\n"}})", "Id=a\"b\\c\xc3\xa9\n;"},
        MappingCase{"OtherTopLevelKeysIgnored",
                    R"({"Group":"T","MaxErrors":1,"Other":"x","Spell":{}})", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct ExtraItemsCase {
    const char* name;
    std::string request;
    ItemNames spellItems;
    ItemNames episodeItems;
};

void PrintTo(const ExtraItemsCase& c, std::ostream* out) { *out << c.name; }

class ExtraItems : public ::testing::TestWithParam<ExtraItemsCase> {};

TEST_P(ExtraItems, AreTheStringElementsInOrder) {
    SpellRecord spell;
    GroupingRequest request;
    std::string text(GetParam().request.size() + 1, '\0');
    ASSERT_TRUE(RequestReader::read(GetParam().request, text.data(), spell, request));
    EXPECT_EQ(request.extraSpellItems, GetParam().spellItems);
    EXPECT_EQ(request.extraEpisodeItems, GetParam().episodeItems);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ExtraItems,
    ::testing::Values(
        ExtraItemsCase{"Absent", R"({"Group":"T","Spell":{}})", {}, {}},
        ExtraItemsCase{"StringsOnly",
                       R"({"Group":"T","Spell":{},"ExtraSpellItems":["HRG",1,"BP"],"ExtraEpisodeItems":["HRG","HRG"]})",
                       {"HRG", "BP"},
                       {"HRG", "HRG"}},
        ExtraItemsCase{"NameEndsAtTheFirstNul",
                       R"({"Group":"T","Spell":{},"ExtraSpellItems\u0000":["HRG"]})", {"HRG"}, {}},
        ExtraItemsCase{"NotAnArray", R"({"Group":"T","Spell":{},"ExtraSpellItems":"HRG"})", {}, {}},
        ExtraItemsCase{"DeeplyNestedRequestReadOnceOnly",
                       R"({"ExtraSpellItems":["HRG"],"Group":"T","Spell":{"Deep":)" + std::string(40, '[') +
                           std::string(40, ']') + R"(},"ExtraEpisodeItems":["BP"]})",
                       {"HRG"},
                       {"BP"}},
        ExtraItemsCase{"OnlyTheFirstListCounts",
                       R"({"Group":"T","Spell":{},"ExtraSpellItems":"HRG","ExtraSpellItems":["BP"],"ExtraEpisodeItems":[["HRG"],"BP"],"ExtraEpisodeItems":["SSC"]})",
                       {},
                       {"BP"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RejectedCase {
    const char* name;
    std::string request;
};

void PrintTo(const RejectedCase& c, std::ostream* out) { *out << c.name; }

class RejectedRequest : public ::testing::TestWithParam<RejectedCase> {};

TEST_P(RejectedRequest, CannotBeGrouped) {
    SpellRecord spell;
    GroupingRequest request;
    std::string text(GetParam().request.size() + 1, '\0');
    EXPECT_FALSE(RequestReader::read(GetParam().request, text.data(), spell, request));
}

INSTANTIATE_TEST_SUITE_P(Requests, RejectedRequest,
                         ::testing::Values(RejectedCase{"Empty", ""}, RejectedCase{"NotJson", "Group"},
                                           RejectedCase{"Truncated", R"({"Group":"T","Spell":{})"},
                                           RejectedCase{"TextAfterTheRoot", R"({"Group":"T","Spell":{}} x)"},
                                           RejectedCase{"RootArray", R"([{"Group":"T","Spell":{}}])"},
                                           RejectedCase{"RootString", R"("Group")"},
                                           RejectedCase{"NoGroup", R"({"Spell":{}})"},
                                           RejectedCase{"GroupNotString", R"({"Group":["T"],"Spell":{}})"},
                                           RejectedCase{"NoSpell", R"({"Group":"T"})"},
                                           RejectedCase{"SpellNotObject", R"({"Group":"T","Spell":[]})"},
                                           RejectedCase{"FirstSpellNotObject", R"({"Group":"T","Spell":"S","Spell":{}})"},
                                           RejectedCase{"FirstGroupNotString", R"({"Group":1,"Group":"T","Spell":{}})"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace casemix
