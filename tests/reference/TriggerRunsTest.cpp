// A large trigger table is read in runs of rows at once, each on a thread,
// and the runs' tables merged: what loads must be exactly what one reading
// of every row in order loads, however the runs fall, and a table that ends
// early or stops must end where it does in one reading. The runs are read
// either after the rules or while the lists and rules load, before the rule
// sets the rows name are known (the rules' and trigger tables then open as
// soon as the lists' table has, and the rules are read while the lists
// load, before the lists they name are known).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <new>

#include "reference/CsvTokenizer.h"
#include "reference/ReferenceDatabase.h"
#include "support/LoadDescriptions.h"
#include "support/TableFixture.h"
#include "tablefiles/SyntheticTables.h"

namespace casemix {
namespace {

using testing::TableTexts;
using testing::describeReports;
using testing::describeRules;
using testing::tableFiles;

constexpr int kTriggers = 3;
// Runs of about 200 bytes: a table of a few hundred rows is read in up to
// four. Read ahead, runs of 64 bytes, so that a few rules are read ahead too.
constexpr LoadSpread kInRunsAhead{64, 4, true};
constexpr LoadSpread kInRunsAfterRules{200, 4, false};
constexpr LoadSpread kInOne{0, 1, false};

// Everything the trigger tables hold, in the order they are walked, with
// whether each code's steps follow its groups.
std::string describeTriggers(const ReferenceDatabase& db) {
    std::string text;
    const auto stepMatches = [](const TriggerStep& step, const RuleSet* ruleSet, const void* source) {
        return step.source == source && step.hasRuleSet == (ruleSet != nullptr) &&
               (ruleSet == nullptr ||
                (step.ruleCount == ruleSet->rules.size() &&
                 (ruleSet->rules.empty() ||
                  (step.rules == ruleSet->rules.data() && step.firstTest == ruleSet->rules.front().test))));
    };
    for (const auto& [component, kinds] : db.triggers()) {
        for (const auto& [kind, codes] : kinds) {
            text += component + "/" + kind + (codes.compiled() ? "" : " (not laid out)") + "\n";
            for (const auto& [code, groups] : codes) {
                text += "  " + code + ":";
                const std::span<const TriggerStep> steps = codes.candidates(code).steps();
                size_t at = 0;
                bool stepsFollow = codes.candidates(code).groups == &groups;
                for (const TriggerGroup& group : groups) {
                    text += " [" + group.gate->name + "]";
                    stepsFollow = stepsFollow && at < steps.size() && steps[at].entries == group.entries.size() &&
                                  stepMatches(steps[at], group.gate, &group);
                    ++at;
                    for (const TriggerEntry& entry : group.entries) {
                        text += " " + entry.hrg + "/" + entry.errorCode + "/" + entry.ruleSet->name + "@" +
                                std::to_string(entry.row);
                        stepsFollow = stepsFollow && at < steps.size() && stepMatches(steps[at], entry.ruleSet, &entry);
                        ++at;
                    }
                }
                text += stepsFollow && at == steps.size() ? "\n" : " (steps differ)\n";
            }
        }
    }
    return text;
}

struct Loaded {
    bool loaded = false;
    std::unique_ptr<ReferenceDatabase> db = std::make_unique<ReferenceDatabase>();
};

// missingTable: the number of a table whose file is not there, if any.
Loaded load(const TableTexts& texts, LoadSpread spread, int missingTable = -1) {
    PlainTextTables files = tableFiles(texts);
    if (missingTable >= 0) files.files.erase(ReferenceDatabase::kFileNames[missingTable]);
    Loaded result;
    result.loaded = result.db->loadFrom(files, spread);
    return result;
}

// Rows whose runs cut through a code's rows, whose codes and components come
// back in later runs, and whose gates change within a code.
std::string triggerRows() {
    const char* const tables[] = {"Core1,OPCS", "Core4,ICD", "Core1,Combination", "URad,Combination"};
    std::string rows;
    for (int i = 0; i < 240; ++i) {
        const std::string table = tables[(i / 7) % 4];
        const std::string code = "C" + std::to_string((i / 3) % 23);
        const std::string gate = (i % 5 == 0) ? "G2" : "G1";
        const std::string error = (i % 11 == 0) ? "UZ05" : "";
        rows += table + "," + code + ",A,HB" + std::to_string(10 + i % 80) + "A,," + gate + "," + error + "\n";
    }
    return rows;
}

const char* const kRuleDefs =
    "G1,True,Procedure,1,1,0,Default\nG2,DataItemInList,Procedure,1,1,0,L2\n"
    "A,DataItemInList,Procedure,1,1,0,L1\nA,DataItemInList,Diagnosis,1,1,0,L2_CC\nA,True,Procedure,1,1,0,\n";

TableTexts withTriggers(const std::string& rows, const std::string& ruleDefs = kRuleDefs) {
    TableTexts texts;
    texts.lists = "L1,C1,0\nL1,C2,0\nL2,C3,5\nL2_CC,D1,0\n";
    texts.ruleDefs = ruleDefs;
    texts.triggers += rows;
    return texts;
}

TEST(TriggerRuns, ATableReadInRunsLoadsAsOneReadingDoes) {
    const std::string rows = triggerRows();
    const size_t middle = rows.find('\n', rows.size() / 2) + 1;
    const size_t late = rows.find('\n', rows.size() * 7 / 8) + 1;
    struct Case {
        const char* name;
        std::string triggers;
        bool readInRuns;  // false: read once more, in order
        std::string ruleDefs = kRuleDefs;
        int missingTable = -1;
    } cases[] = {
        {"whole rows", rows, true},
        {"the cipher's padding of blank lines at the end", rows + "\n\n\n\n", true},
        {"a last line without a line feed", rows.substr(0, rows.size() - 1), true},
        {"a blank line in the middle ends the table", rows.substr(0, middle) + "\n" + rows.substr(middle), false},
        {"a row of too few columns late ends the table", rows.substr(0, late) + "Core1,OPCS,X\n" + rows.substr(late), false},
        {"a row naming a missing rule set stops the table",
         rows.substr(0, late) + "Core1,OPCS,C1,Nowhere,HB11A,,G1,\n" + rows.substr(late), false},
        {"a missing gate in the first rows stops the table",
         "Core1,OPCS,C1,A,HB11A,,Nowhere,\n" + rows, false},
        {"a quote may hold a line feed, so the rows are not cut",
         rows.substr(0, middle) + "Core1,OPCS,\"C1\",A,HB11A,,G1,\n" + rows.substr(middle), false},
        // Read while the rules load, the rows meet what the rules' table did only afterwards.
        {"rules that stop leave the trigger table unread", rows, false,
         "X,True,Procedure,1,1,0,NoSuchList\n" + std::string(kRuleDefs)},
        {"rules that end early leave rule sets missing, which stops the table", rows, false,
         "G1,True,Procedure,1,1,0,Default\nshort\n" + std::string(kRuleDefs)},
        {"a trigger table that cannot be opened fails at its turn", rows, false, kRuleDefs, kTriggers},
        {"a rules' table that cannot be opened fails at its turn", rows, false, kRuleDefs, kTriggers - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TableTexts texts = withTriggers(c.triggers, c.ruleDefs);
        const Loaded inOne = load(texts, kInOne, c.missingTable);
        const std::string reports = describeReports(*inOne.db);
        const std::string rules = describeRules(*inOne.db);
        const std::string triggers = describeTriggers(*inOne.db);
        EXPECT_EQ(triggers.find("differ"), std::string::npos) << triggers;
        EXPECT_EQ(inOne.db->reports()[kTriggers].runs, 0);
        for (const LoadSpread spread : {kInRunsAhead, kInRunsAfterRules}) {
            SCOPED_TRACE(spread.readAhead ? "read while the lists and rules load" : "read after the rules");
            const Loaded inRuns = load(texts, spread, c.missingTable);
            EXPECT_EQ(inRuns.loaded, inOne.loaded);
            EXPECT_EQ(describeReports(*inRuns.db), reports);
            EXPECT_EQ(describeRules(*inRuns.db), rules);
            EXPECT_EQ(describeTriggers(*inRuns.db), triggers);
            if (c.readInRuns) {
                EXPECT_GT(inRuns.db->reports()[kTriggers].runs, 1);
            } else {
                EXPECT_EQ(inRuns.db->reports()[kTriggers].runs, 0);
            }
        }
    }
}

// Tables whose opener runs out of memory the first time one file is opened.
class OpenerOutOfMemory : public TableOpener {
public:
    OpenerOutOfMemory(PlainTextTables files, std::string failing) : files_(std::move(files)), failing_(std::move(failing)) {}
    std::unique_ptr<TableSource> open(const std::string& fileName, CsvDialect dialect) override {
        if (fileName == failing_ && !failed_) {
            failed_ = true;
            throw std::bad_alloc();
        }
        return files_.open(fileName, dialect);
    }
    void startSet() override { files_.startSet(); }
    std::string fingerprint() const override { return files_.fingerprint(); }

private:
    PlainTextTables files_;
    std::string failing_;
    bool failed_ = false;
};

TEST(TriggerRuns, RunningOutOfMemoryOpeningTheTriggerTableFailsTheLoadHoweverItIsRead) {
    // Read ahead, the trigger table opens on a thread of its own: what it
    // throws reaches the caller of the load as it does in one reading.
    const TableTexts texts = withTriggers(triggerRows());
    for (const LoadSpread spread : {kInOne, kInRunsAhead, kInRunsAfterRules}) {
        SCOPED_TRACE(spread.readAhead ? "read ahead" : "read in order");
        OpenerOutOfMemory opener(tableFiles(texts), ReferenceDatabase::kFileNames[kTriggers]);
        ReferenceDatabase db;
        EXPECT_THROW(db.loadFrom(opener, spread), std::bad_alloc);
    }
}

TEST(TriggerRuns, ASyntheticSetReadInRunsLoadsAsOneReadingDoes) {
    const PlainTextTables texts = synthesizeTables({0.05, 3});
    PlainTextTables inOneFiles = texts;
    ReferenceDatabase inOne;
    ASSERT_TRUE(inOne.loadFrom(inOneFiles, kInOne)) << inOne.failureReason();
    const std::string triggers = describeTriggers(inOne);
    EXPECT_EQ(triggers.find("differ"), std::string::npos);
    for (const bool ahead : {true, false}) {
        SCOPED_TRACE(ahead ? "read while the lists and rules load" : "read after the rules");
        PlainTextTables inRunsFiles = texts;
        ReferenceDatabase inRuns;
        ASSERT_TRUE(inRuns.loadFrom(inRunsFiles, LoadSpread{4096, 4, ahead})) << inRuns.failureReason();
        EXPECT_GT(inRuns.reports()[kTriggers].runs, 1);
        EXPECT_EQ(describeReports(inRuns), describeReports(inOne));
        EXPECT_EQ(describeRules(inRuns), describeRules(inOne));
        EXPECT_EQ(describeTriggers(inRuns), triggers);
        EXPECT_EQ(inRuns.fingerprint(), inOne.fingerprint());
    }
}

std::string repeated(const std::string& line, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) text += line;
    return text;
}

TEST(CsvTokenizerSplit, RunsEndAtLineFeedsAndReadAsTheWholeDoes) {
    struct Case {
        const char* name;
        std::string text;
        size_t parts;
        size_t keyFields;
        std::vector<size_t> linesOfRuns;  // none: not cut
    } cases[] = {
        {"equal lines", "a,1\nb,2\nc,3\nd,4\ne,5\nf,6\n", 3, 0, {2, 2, 2}},
        {"a run never starts with a blank line", "a,1\n\n\n\n\n\n\n\n\n\n\n\nb,2\n", 4, 0, {12, 1}},
        {"trailing blank lines stay with the last run", "a,1\nb,2\nc,3\nd,4\n\n\n\n\n", 2, 0, {3, 5}},
        {"a last line without a line feed", "a,1\nb,2\nc,3\nd", 2, 0, {2, 2}},
        {"a quote anywhere: not cut", "a,1\nb,2\nc,\"3\"\nd,4\n", 2, 0, {}},
        {"one line", "abcdefghij\n", 3, 0, {1}},
        {"cut where the key changes before the even cut",
         "A,x,1\nA,x,2\nA,y,1\nA,y,2\nA,y,3\nA,y,4\nA,y,5\nA,y,6\n", 2, 2, {2, 6}},
        {"cut where the key changes after it", "A,x,1\nA,x,2\nA,x,3\nA,x,4\nA,x,5\nA,x,6\nA,x,7\nB,x,1\n", 2, 2, {7, 1}},
        {"the nearest change of several", "A,x,1\nB,x,1\nB,x,2\nB,x,3\nC,x,1\nC,x,2\nC,x,3\nC,x,4\n", 2, 2, {4, 4}},
        {"only the key's fields count: no change, an even cut",
         "A,x,1\nA,x,2\nA,x,3\nA,x,4\nA,x,5\nA,x,6\n", 2, 2, {3, 3}},
        // Line feeds are counted in blocks of bytes, summed every few thousand bytes.
        {"runs of thousands of lines", repeated("ab,1\n", 3001), 2, 0, {1501, 1500}},
        {"lines of line feeds only", "a,1\n" + std::string(9000, '\n') + "b,2\n", 2, 0, {9001, 1}},
        {"a quote far into the text: not cut", repeated("a,1\n", 3000) + "b,\"2\"\n", 2, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlainTextTables tables;
        tables.files["t"] = c.text;
        auto whole = tables.open("t", CsvDialect{});
        const auto* tokenizer = dynamic_cast<const CsvTokenizer*>(whole.get());
        ASSERT_NE(tokenizer, nullptr);
        std::vector<CsvTokenizer::Part> parts = tokenizer->splitUnread(c.parts, c.keyFields);
        std::vector<size_t> linesOfRuns;
        for (const CsvTokenizer::Part& part : parts) linesOfRuns.push_back(part.lines);
        // The last run's last line may lack its line feed.
        if (!linesOfRuns.empty() && c.text.back() != '\n') ++linesOfRuns.back();
        EXPECT_EQ(linesOfRuns, c.linesOfRuns);
        if (parts.empty()) continue;
        std::vector<std::vector<std::string>> fromRuns, fromWhole;
        for (size_t i = 0; i < parts.size(); ++i) {
            size_t records = 0;
            while (parts[i].records.readRecord() != 0) {
                fromRuns.emplace_back(parts[i].records.fields().begin(), parts[i].records.fields().end());
                ++records;
            }
            if (i + 1 < parts.size()) {
                EXPECT_EQ(records, parts[i].lines) << "run " << i;
            }
        }
        while (whole->readRecord() != 0) fromWhole.emplace_back(whole->fields().begin(), whole->fields().end());
        EXPECT_EQ(fromRuns, fromWhole);
    }
}

}  // namespace
}  // namespace casemix
