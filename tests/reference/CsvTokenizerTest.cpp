// How table text is split into records: the same for plain and deciphered text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reference/TableSource.h"

namespace casemix {
namespace {

using Records = std::vector<std::vector<std::string>>;

// Reads records until the source reports none, then checks that 0 stays final.
Records readAll(const std::string& text, CsvDialect dialect) {
    PlainTextTables tables;
    tables.files["T.csv.enc"] = text;
    auto source = tables.open("T.csv.enc", dialect);
    EXPECT_NE(source, nullptr);
    Records records;
    while (size_t count = source->readRecord()) {
        EXPECT_EQ(count, source->fields().size());
        records.emplace_back(source->fields().begin(), source->fields().end());
    }
    EXPECT_EQ(source->readRecord(), 0u);
    EXPECT_EQ(source->readRecord(), 0u);
    return records;
}

struct TokenizerCase {
    const char* name;
    std::string text;
    bool skipHeader;
    Records expected;
};

void PrintTo(const TokenizerCase& c, std::ostream* out) { *out << c.name; }

class CsvTokenizerTest : public ::testing::TestWithParam<TokenizerCase> {};

TEST_P(CsvTokenizerTest, SplitsRecordsAndFields) {
    const TokenizerCase& c = GetParam();
    EXPECT_EQ(readAll(c.text, CsvDialect{c.skipHeader, ',', '"'}), c.expected);
}

const std::string kLongField(5000, 'x');

INSTANTIATE_TEST_SUITE_P(
    Dialect, CsvTokenizerTest,
    ::testing::Values(
        TokenizerCase{"EmptyText", "", false, {}},
        TokenizerCase{"LastLineWithLineFeed", "a,b\nc,d\n", false, {{"a", "b"}, {"c", "d"}}},
        TokenizerCase{"LastLineWithoutLineFeedKept", "a,b\nc,d", false, {{"a", "b"}, {"c", "d"}}},
        TokenizerCase{"LastLineEndingInDelimiterDropped", "a,b\nc,", false, {{"a", "b"}}},
        TokenizerCase{"QuotesGroupAndVanish", "A,\"x,y\",B\n", false, {{"A", "x,y", "B"}}},
        TokenizerCase{"DoubledQuoteProducesNothing", "a\"\"b,\"\"\n", false, {{"ab", ""}}},
        TokenizerCase{"QuotedLineFeedContinuesRecord", "a,\"x\ny\",b\nc\n", false, {{"a", "x\ny", "b"}, {"c"}}},
        TokenizerCase{"CarriageReturnIsData", "a,b\r\nc\r\n", false, {{"a", "b\r"}, {"c\r"}}},
        TokenizerCase{"BlankLineIsOneEmptyField", "a\n\nb\n", false, {{"a"}, {""}, {"b"}}},
        TokenizerCase{"HeaderSkipped", "h1,h2\na,b\n", true, {{"a", "b"}}},
        TokenizerCase{"HeaderOnly", "h1,h2\n", true, {}},
        TokenizerCase{"HeaderWithoutLineFeed", "h1,h2", true, {}},
        TokenizerCase{"RecordAcrossChunks", std::string(4090, 'h') + "\n" + "a," + kLongField + ",b\n", true,
                      {{"a", kLongField, "b"}}},
        // Only the first chunk is searched for the header's end; the rest of
        // an over-long first line is the first record.
        TokenizerCase{"OverLongHeader", std::string(4096, 'h') + "tail,x\nr\n", true, {{"tail", "x"}, {"r"}}},
        TokenizerCase{"TextOfWholeChunk", std::string(4095, 'z') + "\n", false, {{std::string(4095, 'z')}}},
        TokenizerCase{"WholeChunkWithoutFinalLineFeed", "a\n" + std::string(4094, 'z'), false,
                      {{"a"}, {std::string(4094, 'z')}}},
        TokenizerCase{"HeaderEndsWithTheFirstChunk", std::string(4095, 'h') + "\na\n", true, {{"a"}}},
        TokenizerCase{"UnclosedQuoteRunsToTheEnd", "a,\"b\nc\n", false, {{"a", "b\nc\n"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlainTextTablesTest, FileWithoutTextCannotBeOpened) {
    PlainTextTables tables;
    EXPECT_EQ(tables.open("Lists.csv.enc", CsvDialect{}), nullptr);
}

}  // namespace
}  // namespace casemix
