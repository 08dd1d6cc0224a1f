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
    }
    std::fclose(messages);
    std::fclose(input);
    result.diagnostics.assign(diagnostics, diagnosticsSize);
    std::free(diagnostics);
    return result;
}

const CsvLayout kLayout{"APC", "Spell", "", "Id"};

class CsvExtract : public ::testing::TestWithParam<ExtractCase> {};

void PrintTo(const ExtractCase& c, std::ostream* out) { *out << c.label; }

TEST_P(CsvExtract, BuildsOneRequestPerSpell) {
    const ExtractCase& c = GetParam();
    const Extracted result = extract(c.csv, kLayout);
    EXPECT_EQ(result.requests, c.requests);
    if (!c.keys.empty()) EXPECT_EQ(result.keys, c.keys);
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
        ExtractCase{"AHeaderAloneGivesNoRequest", "Spell,Id\n", {}}),
    [](const ::testing::TestParamInfo<ExtractCase>& info) { return std::string(info.param.label); });

TEST(CsvExtract, SpellAndEpisodeIdsComeFromTheirNamedColumns) {
    const Extracted result = extract("Key,SpellNo,EpNo,Age\nk,S9,E1,40\n", CsvLayout{"NCC", "Key", "SpellNo", "EpNo"});
    EXPECT_EQ(result.requests,
              std::vector<std::string>{R"({"Group":"NCC","Spell":{"Id":"S9","Episodes":[{"Id":"E1","Age":"40"}]}})"});
    EXPECT_EQ(result.keys, std::vector<std::string>{"k"});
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
