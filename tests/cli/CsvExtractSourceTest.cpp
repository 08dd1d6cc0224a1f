// A CSV extract becomes grouping requests: rows of one spell gathered by
// their key, numbered columns made arrays, bad rows skipped with their line.

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/CsvExtractSource.h"

namespace casemix::cli {
namespace {

struct ExtractCase {
    ExtractCase(const char* label, std::string csv, std::vector<std::string> requests,
                std::vector<std::string> keys = {}, int64_t rejected = 0, std::string diagnostics = "")
        : label(label), csv(std::move(csv)), requests(std::move(requests)), keys(std::move(keys)), rejected(rejected),
          diagnostics(std::move(diagnostics)) {}
    const char* label;
    std::string csv;
    std::vector<std::string> requests;
    std::vector<std::string> keys;
    int64_t rejected = 0;
    std::string diagnostics;
};

struct Extracted {
    std::vector<std::string> requests;
    std::vector<std::string> keys;
    int64_t rejected = 0;
    std::string diagnostics;
    std::string failure;
};

// A file holding text, read from its start.
FILE* fileOf(const std::string& text) {
    FILE* file = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    return file;
}

Extracted extract(const std::string& csv, CsvLayout layout, size_t maxLine = 1 << 20) {
    Extracted result;
    FILE* input = fileOf(csv);
    char* diagnostics = nullptr;
    size_t diagnosticsSize = 0;
    FILE* messages = open_memstream(&diagnostics, &diagnosticsSize);
    {
        LineReader reader(fileno(input), maxLine);
        CsvExtractSource source(reader, std::move(layout), messages);
        EXPECT_TRUE(source.start()) << source.failureReason();
        GroupingWork work;
        while (source.next(work)) {
            result.requests.push_back(work.request);
            result.keys.push_back(work.key);
        }
        result.rejected = source.rejected();
        result.failure = source.failure();
    }
    std::fclose(messages);
    std::fclose(input);
    result.diagnostics.assign(diagnostics, diagnosticsSize);
    std::free(diagnostics);
    return result;
}

CsvLayout layoutOf(const char* mode, const char* spellKey, const char* spellId, const char* episodeId) {
    CsvLayout layout;
    layout.mode = mode;
    layout.spellKeyColumn = spellKey;
    layout.spellIdColumn = spellId;
    layout.episodeIdColumn = episodeId;
    return layout;
}

const CsvLayout kLayout = layoutOf("APC", "Spell", "", "Id");

class CsvExtract : public ::testing::TestWithParam<ExtractCase> {};

void PrintTo(const ExtractCase& c, std::ostream* out) { *out << c.label; }

TEST_P(CsvExtract, BuildsOneRequestPerSpell) {
    const ExtractCase& c = GetParam();
    const Extracted result = extract(c.csv, kLayout, 256);
    EXPECT_EQ(result.requests, c.requests);
    if (!c.keys.empty()) {
        EXPECT_EQ(result.keys, c.keys);
    }
    EXPECT_EQ(result.rejected, c.rejected);
    EXPECT_EQ(result.diagnostics, c.diagnostics);
}

INSTANTIATE_TEST_SUITE_P(
    Extracts, CsvExtract,
    ::testing::Values(
        ExtractCase{"ConsecutiveRowsOfOneKeyAreOneSpell",
                    "Spell,Id,Age\ns1,1,40\ns1,2,41\ns2,1,7\n",
                    {R"({"Group":"APC","Spell":{"Id":"s1","Episodes":[{"Id":"1","Age":"40"},{"Id":"2","Age":"41"}]}})",
                     R"({"Group":"APC","Spell":{"Id":"s2","Episodes":[{"Id":"1","Age":"7"}]}})"},
                    {"s1", "s2"}},
        ExtractCase{"AKeyThatComesBackStartsANewSpell",
                    "Spell,Id\na,1\nb,1\na,2\n",
                    {R"({"Group":"APC","Spell":{"Id":"a","Episodes":[{"Id":"1"}]}})",
                     R"({"Group":"APC","Spell":{"Id":"b","Episodes":[{"Id":"1"}]}})",
                     R"({"Group":"APC","Spell":{"Id":"a","Episodes":[{"Id":"2"}]}})"},
                    {"a", "b", "a"}},
        // Trailing empty cells add no elements, an inner one is an empty
        // element, and element 10 comes after element 2.
        ExtractCase{"NumberedColumnsAreArraysInElementOrder",
                    "Spell,Id,Diagnosis_1,Diagnosis_10,Diagnosis_2,Procedure_1,Procedure_2,Procedure_3\n"
                    "s,1,A011,C033,,W371,,\n"
                    "s,2,,,,,X123,\n",
                    {R"({"Group":"APC","Spell":{"Id":"s","Episodes":[{"Id":"1","Diagnosis":["A011","","C033"],)"
                     R"("Procedure":["W371"]},{"Id":"2","Procedure":["","X123"]}]}})"}},
        ExtractCase{"EmptySingleCellsLeaveTheItemOut",
                    "Spell,Id,Age,SEX\ns,,40,\n",
                    {R"({"Group":"APC","Spell":{"Id":"s","Episodes":[{"Age":"40"}]}})"}},
        ExtractCase{"QuotedCellsKeepDelimitersAndLineFeeds",
                    "Spell,Id,Note\ns,1,\"a,b\nc\"\"d\"\n",
                    {R"({"Group":"APC","Spell":{"Id":"s","Episodes":[{"Id":"1","Note":"a,b\nc\"d"}]}})"}},
        // The bad row is reported by the line it starts on; its spell goes on without it.
        ExtractCase{"ARowOfTheWrongWidthIsSkippedWithItsLine",
                    "Spell,Id,Note\ns,1,\"two\nlines\"\ns,2\ns,3,x\n",
                    {R"({"Group":"APC","Spell":{"Id":"s","Episodes":[{"Id":"1","Note":"two\nlines"},{"Id":"3","Note":"x"}]}})"},
                    {},
                    1,
                    "casemix: line 4: 2 columns where the header has 3; row skipped\n"},
        // What spreadsheets save: a byte order mark and CR LF line ends.
        ExtractCase{"SpreadsheetByteOrderMarkAndCrLf",
                    "\xEF\xBB\xBFSpell,Id,Age\r\ns,1,40\r\ns,2,41\r\n",
                    {R"({"Group":"APC","Spell":{"Id":"s","Episodes":[{"Id":"1","Age":"40"},{"Id":"2","Age":"41"}]}})"}},
        ExtractCase{"ALastRowWithoutALineFeedCounts",
                    "Spell,Id\ns,1",
                    {R"({"Group":"APC","Spell":{"Id":"s","Episodes":[{"Id":"1"}]}})"}},
        ExtractCase{"AHeaderAloneGivesNoRequest", "Spell,Id\n", {}},
        // A byte that is not UTF-8 loses its row only, named by its line.
        ExtractCase{"ARowThatIsNotUtf8IsSkippedWithItsLine",
                    "Spell,Id,Note\ns,1,caf\xE9\ns,2,caf\xC3\xA9\n",
                    {"{\"Group\":\"APC\",\"Spell\":{\"Id\":\"s\",\"Episodes\":[{\"Id\":\"2\",\"Note\":\"caf\xC3\xA9\"}]}}"},
                    {},
                    1,
                    "casemix: line 2: not valid UTF-8 (byte 8 of line 2; for Latin-1 input, --encoding latin1); row skipped\n"},
        ExtractCase{"ALineOverTheLimitIsSkippedAndTheNextReadAfresh",
                    "Spell,Id,Note\ns,1,\"" + std::string(300, 'n') + "\ns,2,x\n",
                    {R"({"Group":"APC","Spell":{"Id":"s","Episodes":[{"Id":"2","Note":"x"}]}})"},
                    {},
                    1,
                    "casemix: line 2: over the line limit: 305 bytes, the limit is 256 (--max-line); row skipped\n"}),
    [](const ::testing::TestParamInfo<ExtractCase>& info) { return std::string(info.param.label); });

TEST(CsvExtract, SpellAndEpisodeIdsComeFromTheirNamedColumns) {
    const Extracted result = extract("Key,SpellNo,EpNo,Age\nk,S9,E1,40\n", layoutOf("NCC", "Key", "SpellNo", "EpNo"));
    EXPECT_EQ(result.requests,
              std::vector<std::string>{R"({"Group":"NCC","Spell":{"Id":"S9","Episodes":[{"Id":"E1","Age":"40"}]}})"});
    EXPECT_EQ(result.keys, std::vector<std::string>{"k"});
}

TEST(CsvExtract, ReadsOtherDelimitersAndLatin1WhenTold) {
    CsvLayout layout = kLayout;
    layout.delimiter = ';';
    layout.encoding = InputEncoding::latin1;
    const Extracted result = extract("Spell;Id;Note\ns;1;caf\xE9, cr\xE8me\n", layout);
    EXPECT_EQ(result.requests,
              std::vector<std::string>{"{\"Group\":\"APC\",\"Spell\":{\"Id\":\"s\",\"Episodes\":[{\"Id\":\"1\","
                                       "\"Note\":\"caf\xC3\xA9, cr\xC3\xA8me\"}]}}"});
    EXPECT_EQ(result.diagnostics, "");
}

TEST(CsvExtract, AnOpenQuoteAtTheEndDamagesTheExtractAndLosesOnlyItsRow) {
    const Extracted result = extract("Spell,Id,Note\ns,1,x\nt,1,\"open\nu,1,y\n", kLayout);
    EXPECT_EQ(result.requests,
              std::vector<std::string>{R"({"Group":"APC","Spell":{"Id":"s","Episodes":[{"Id":"1","Note":"x"}]}})"});
    EXPECT_EQ(result.rejected, 1);
    EXPECT_EQ(result.diagnostics,
              "casemix: line 3: a quote opened here is never closed; it swallowed 2 lines (16 bytes) to the end of "
              "the input; row skipped\n");
    EXPECT_EQ(result.failure, "the extract is damaged: a quote opened on line 3 is never closed");
}

TEST(CsvExtract, ColumnsThatAreNoItemOfTheModeAreNamedOnceWithTheNearestItem) {
    CsvLayout layout = kLayout;
    layout.items = ModeInputs{{"Id", "Age", "SEX"}, {"Diagnosis", "Procedure"}};
    const Extracted result =
        extract("Spell,Id,Diagnosis1,Procedure_2,age,Diagnosis_X,Colour,Colour\ns,1,A,B,4,C,D,E\n", layout);
    EXPECT_EQ(result.requests.size(), 1u);
    EXPECT_EQ(result.diagnostics,
              "casemix: Diagnosis1: not an item of APC; did you mean Diagnosis_1?\n"
              "casemix: age: not an item of APC; did you mean Age?\n"
              "casemix: Diagnosis_X: not an item of APC; did you mean Diagnosis_1?\n"
              "casemix: Colour: not an item of APC\n");
}

TEST(CsvExtract, NearestNameSuggestsOnlyLikelyMisspellings) {
    const std::vector<std::string> names{"Diagnosis_1", "Age", "EpiDur", "PROCODET"};
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Diagnosis1", "Diagnosis_1"}, {"diagnosis_1", "Diagnosis_1"}, {"AGE", "Age"},      {"EpiDuration", ""},
        {"PROCODE", "PROCODET"},       {"Ag", ""},                     {"Colour", ""},      {"EpDur", "EpiDur"},
    };
    for (const auto& [name, nearest] : cases) EXPECT_EQ(nearestName(name, names), nearest) << name;
}

TEST(CsvExtract, AHeaderWithoutTheSpellKeyIsRefused) {
    FILE* input = fileOf("Id,Age\n1,40\n");
    LineReader reader(fileno(input), 1 << 20);
    CsvExtractSource source(reader, kLayout, stderr);
    EXPECT_FALSE(source.start());
    EXPECT_EQ(source.failureReason(), "the CSV header has no column Spell");
    std::fclose(input);
}

}  // namespace
}  // namespace casemix::cli
