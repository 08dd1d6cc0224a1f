// Tables that join a code directory answer every lookup as they did on their
// own, whether their column found a place in the code's entry or not.
#include "reference/CodeDirectory.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reference/CodeIndex.h"
#include "reference/ValidationList.h"

namespace casemix {
namespace {

struct Pair {
    uint64_t first;
    uint64_t second;
    bool operator==(const Pair&) const = default;
};

// Distinct codes of several lengths under a stem, one with a zero byte and
// one too long for a number (which stays in the table's own index).
std::vector<std::string> codes(const std::string& stem, size_t count) {
    std::vector<std::string> made;
    for (size_t i = 0; i < count; ++i) made.push_back(stem + std::to_string(i) + std::string(i % 2, 'x'));
    made.push_back(stem + std::string(1, '\0'));
    made.push_back("LONGER CODE " + stem);
    return made;
}

TEST(CodeDirectory, TablesAnswerAsOnTheirOwn) {
    struct Case {
        const char* name;
        size_t tables;       // one-word tables over the same codes, beside a two-word one and a list
        bool sharedCodes;    // every table holds the same codes, or each its own
    };
    for (const Case& c : {Case{"a few tables over the same codes", 3, true},
                          Case{"more tables over the same codes than an entry holds", 8, true},
                          Case{"many tables over codes of their own, sharing places", 12, false}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<std::string>> held;
        std::vector<CodeIndex<uint64_t>> singles(c.tables);
        for (size_t t = 0; t < c.tables; ++t) {
            held.push_back(codes(c.sharedCodes ? "C" : "T" + std::to_string(t), 300));
            singles[t].reset(0);
            for (size_t i = 0; i < held[t].size(); ++i) singles[t].add(held[t][i], t * 1000 + i);
        }
        CodeIndex<Pair> pairs;
        pairs.reset(0);
        const std::vector<std::string> pairCodes = codes("C", 500);
        for (size_t i = 0; i < pairCodes.size(); ++i) pairs.add(pairCodes[i], Pair{i, ~i});
        ValidationList list;
        const std::vector<std::string> listed = codes("C", 200);
        for (const std::string& code : listed) list.insert(code);

        CodeDirectory directory;
        ASSERT_TRUE(pairs.joinDirectory(directory));
        for (auto& single : singles) ASSERT_TRUE(single.joinDirectory(directory));
        ASSERT_TRUE(list.joinDirectory(directory));
        pairs.fillDirectory(directory);
        for (const auto& single : singles) single.fillDirectory(directory);
        list.fillDirectory(directory);
        directory.seal();
        EXPECT_TRUE(pairs.readDirectory(directory));  // the largest column is placed first
        size_t placed = 0;
        for (auto& single : singles) placed += single.readDirectory(directory);
        EXPECT_TRUE(list.readDirectory(directory));
        // Two words for the pairs leave four: tables over the same codes cannot all have one.
        if (c.sharedCodes) EXPECT_EQ(placed, std::min<size_t>(c.tables, 4));
        else EXPECT_EQ(placed, c.tables);

        for (size_t i = 0; i < pairCodes.size(); ++i) {
            const Pair* found = pairs.find(pairCodes[i]);
            ASSERT_NE(found, nullptr) << pairCodes[i];
            EXPECT_EQ(*found, (Pair{i, ~i}));
        }
        for (size_t t = 0; t < c.tables; ++t)
            for (size_t i = 0; i < held[t].size(); ++i) {
                const uint64_t* found = singles[t].find(held[t][i]);
                ASSERT_NE(found, nullptr) << t << " " << held[t][i];
                EXPECT_EQ(*found, t * 1000 + i);
            }
        for (const std::string& code : listed) EXPECT_TRUE(list.contains(code)) << code;
        // Codes held by another table, or by none.
        for (const char* absent : {"C499", "C4999", "D1", "", "T01x"}) {
            EXPECT_FALSE(list.contains(absent)) << absent;
            if (c.sharedCodes)
                for (const auto& single : singles) EXPECT_EQ(single.find(absent), nullptr) << absent;
        }
        EXPECT_EQ(pairs.find("D1"), nullptr);
    }
}

TEST(CodeDirectory, ACopyOrAChangedTableReadsItsOwnIndex) {
    CodeIndex<uint64_t> index;
    index.reset(0);
    index.add("A01", 1);
    index.add("B02", 2);
    CodeIndex<uint64_t> copy;
    {
        auto directory = std::make_unique<CodeDirectory>();
        ASSERT_TRUE(index.joinDirectory(*directory));
        index.fillDirectory(*directory);
        directory->seal();
        ASSERT_TRUE(index.readDirectory(*directory));
        EXPECT_EQ(*index.find("A01"), 1u);
        copy = index;
        // A code added or a value changed is not in the directory: the index leaves it.
        index.add("C03", 3);
        index.assign("A01", 10);
    }
    // Both outlive the directory.
    EXPECT_EQ(*copy.find("A01"), 1u);
    EXPECT_EQ(copy.find("C03"), nullptr);
    EXPECT_EQ(*index.find("A01"), 10u);
    EXPECT_EQ(*index.find("C03"), 3u);
    EXPECT_EQ(*index.find("B02"), 2u);
}

TEST(CodeDirectory, ColumnsAreRefusedPastTheirLimitsAndAfterTheFirstCode) {
    CodeDirectory directory;
    CodeDirectory::Column column;
    EXPECT_FALSE(directory.addColumn(24, 8, 1, column));  // larger than an entry's value may be
    EXPECT_FALSE(directory.addColumn(8, 16, 1, column));  // aligned past its words
    for (uint32_t i = 0; i < CodeDirectory::kMostColumns; ++i) ASSERT_TRUE(directory.addColumn(0, 1, 1, column));
    EXPECT_FALSE(directory.addColumn(0, 1, 1, column));

    CodeDirectory filled;
    ASSERT_TRUE(filled.addColumn(8, 8, 1, column));
    const uint64_t value = 7;
    filled.put(shortCodeNumber("A"), column, &value);
    EXPECT_FALSE(filled.addColumn(8, 8, 1, column));
    // Before it is sealed the directory holds nothing.
    EXPECT_FALSE(filled.holds(shortCodeNumber("A"), column));
    filled.seal();
    ASSERT_TRUE(filled.placed(column));
    EXPECT_EQ(*static_cast<const uint64_t*>(filled.find(shortCodeNumber("A"), column)), 7u);
}

}  // namespace
}  // namespace casemix
