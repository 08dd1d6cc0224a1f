// casemix_explain: the response inside an explanation is the response of
// grouping, the explanation ends at the HRG the response gives, and every
// table row it cites is the row of the deciphered text with the values cited.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "DemoTables.h"
#include "casemix/casemix.h"
#include "plugin/GrouperHandle.h"
#include "tablefiles/SyntheticTables.h"

namespace casemix {
namespace {

using Value = rapidjson::Value;

// A grouper over plain table texts, as casemix_open makes one over a folder.
std::unique_ptr<casemix_grouper> grouperOver(PlainTextTables& tables) {
    auto grouper = std::make_unique<casemix_grouper>();
    Preparation preparation = prepareFrom(tables);
    grouper->outcome = std::move(preparation.outcome);
    grouper->state = std::move(preparation.state);
    return grouper;
}

std::string grouped(const casemix_grouper& grouper, const std::string& request) {
    char* text = nullptr;
    size_t length = 0;
    EXPECT_EQ(casemix_group_alloc(&grouper, request.data(), request.size(), &text, &length), CASEMIX_OK);
    std::string response(text, length);
    casemix_free(text);
    return response;
}

std::string explained(const casemix_grouper& grouper, const std::string& request) {
    char* text = nullptr;
    size_t length = 0;
    EXPECT_EQ(casemix_explain(&grouper, request.data(), request.size(), &text, &length), CASEMIX_OK);
    std::string document(text != nullptr ? std::string(text, length) : std::string());
    casemix_free(text);
    return document;
}

// The fields of each line of each table, by file name without ".enc".
class DecipheredTables {
public:
    explicit DecipheredTables(const PlainTextTables& tables) {
        for (const auto& [file, text] : tables.files) {
            std::vector<std::vector<std::string>>& rows = rows_[file.substr(0, file.size() - 4)];
            std::istringstream lines(text);
            for (std::string line; std::getline(lines, line);) {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                rows.push_back(split(line));
            }
        }
    }
    // The fields of a 1-based row; nullptr past the end.
    const std::vector<std::string>* row(const std::string& table, int64_t row) const {
        const auto found = rows_.find(table);
        if (found == rows_.end() || row < 1 || row > static_cast<int64_t>(found->second.size())) return nullptr;
        return &found->second[static_cast<size_t>(row - 1)];
    }

private:
    static std::vector<std::string> split(const std::string& line) {
        std::vector<std::string> fields(1);
        bool quoted = false;
        for (size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back().push_back('"');
                ++i;
            } else if (c == '"') {
                quoted = !quoted;
            } else if (c == ',' && !quoted) {
                fields.emplace_back();
            } else {
                fields.back().push_back(c);
            }
        }
        return fields;
    }
    std::map<std::string, std::vector<std::vector<std::string>>> rows_;
};

// The column of each key value a citation of the table carries.
const std::map<std::string, std::map<std::string, size_t>> kCitedColumns = {
    {"TriggerAndRulesToHrg.csv", {{"Component", 0}, {"Code", 2}, {"RuleSet", 3}, {"HRG", 4}, {"Gate", 6}}},
    {"RuleDefs.csv", {{"RuleSet", 0}, {"List", 6}}},
    {"Lists.csv", {{"List", 0}, {"Code", 1}}},
    {"ValidationLists.csv", {{"List", 0}, {"Code", 1}}},
    {"Combination.csv", {{"Code", 0}, {"RuleSet", 1}, {"Result", 2}}},
    {"Trimpoint.csv", {{"HRG", 0}}},
};

void forEachObject(const Value& value, const std::function<void(const Value&)>& visit) {
    if (value.IsObject()) {
        visit(value);
        for (const auto& member : value.GetObject()) forEachObject(member.value, visit);
    } else if (value.IsArray()) {
        for (const Value& element : value.GetArray()) forEachObject(element, visit);
    }
}

// Every citation: its row exists and holds the key values cited.
void expectCitationsHold(const Value& explanation, const DecipheredTables& tables, const std::string& request) {
    forEachObject(explanation, [&](const Value& object) {
        if (!object.HasMember("Table") || !object.HasMember("Row")) return;
        const std::string table = object["Table"].GetString();
        const auto columns = kCitedColumns.find(table);
        ASSERT_NE(columns, kCitedColumns.end()) << table;
        const std::vector<std::string>* row = tables.row(table, object["Row"].GetInt64());
        ASSERT_NE(row, nullptr) << table << ":" << object["Row"].GetInt64() << " in " << request;
        for (const auto& [key, column] : columns->second) {
            if (!object.HasMember(key.c_str()) || object[key.c_str()].IsNull()) continue;
            ASSERT_LT(column, row->size()) << table << ":" << object["Row"].GetInt64();
            EXPECT_EQ(object[key.c_str()].GetString(), (*row)[column])
                << key << " of " << table << ":" << object["Row"].GetInt64() << " in " << request;
        }
    });
}

// Response byte for byte, final HRGs and citations, for each request.
void expectSoundExplanations(const casemix_grouper& grouper, const PlainTextTables& tables,
                             const std::vector<std::string>& requests) {
    const DecipheredTables deciphered(tables);
    for (const std::string& request : requests) {
        const std::string response = grouped(grouper, request);
        const std::string document = explained(grouper, request);
        const std::string prefix = R"({"Response":)" + response + R"(,"Explanation":)";
        ASSERT_EQ(document.substr(0, prefix.size()), prefix) << request;
        rapidjson::Document parsed;
        parsed.Parse(document.c_str());
        ASSERT_FALSE(parsed.HasParseError()) << request;
        const Value& explanation = parsed["Explanation"];
        const Value& answer = parsed["Response"];
        if (answer.HasMember("Episodes")) {
            const auto& episodes = answer["Episodes"].GetArray();
            const auto& explainedEpisodes = explanation["Episodes"].GetArray();
            ASSERT_EQ(episodes.Size(), explainedEpisodes.Size()) << request;
            for (rapidjson::SizeType i = 0; i < episodes.Size(); ++i) {
                if (episodes[i].HasMember("HRG")) {
                    EXPECT_STREQ(explainedEpisodes[i]["HRG"].GetString(), episodes[i]["HRG"].GetString()) << request;
                }
            }
        }
        if (answer.HasMember("HRG") && explanation.HasMember("Spell")) {
            EXPECT_STREQ(explanation["Spell"]["HRG"].GetString(), answer["HRG"].GetString()) << request;
        }
        expectCitationsHold(explanation, deciphered, request);
    }
}

TEST(Explanation, OfEveryExampleRequestHoldsOnTheDemoTables) {
    PlainTextTables tables = testing::demoTables();
    const auto grouper = grouperOver(tables);
    const std::vector<std::string> requests = testing::exampleRequests();
    ASSERT_FALSE(requests.empty());
    expectSoundExplanations(*grouper, tables, requests);
}

TEST(Explanation, OfGeneratedRequestsOfEveryModeHoldsOnSyntheticTables) {
    const SyntheticTableOptions options{0.05, 3};
    PlainTextTables tables = synthesizeTables(options);
    const auto grouper = grouperOver(tables);
    for (const char* mode : {"APC", "ACC", "PCC", "NCC", "NAC", "EM", "NRD"}) {
        SCOPED_TRACE(mode);
        expectSoundExplanations(*grouper, tables, syntheticRequests({mode, 6, 7, 0, options}));
    }
}

// The events of one kind in the steps of every record of an explanation.
std::vector<const Value*> eventsOf(const Value& explanation, const std::string& kind) {
    std::vector<const Value*> events;
    forEachObject(explanation, [&](const Value& object) {
        if (object.HasMember("Event") && object["Event"].GetString() == kind) events.push_back(&object);
    });
    return events;
}

class ExplainedExamples : public ::testing::Test {
protected:
    void SetUp() override {
        tables_ = testing::demoTables();
        grouper_ = grouperOver(tables_);
    }
    // The explanation of one request, kept for the test.
    const Value& explanation(const std::string& request) {
        documents_.push_back(std::make_unique<rapidjson::Document>());
        documents_.back()->Parse(explained(*grouper_, request).c_str());
        return (*documents_.back())["Explanation"];
    }
    const Value* firstEvent(const std::string& request, const std::string& kind,
                            const std::function<bool(const Value&)>& wanted) {
        for (const Value* event : eventsOf(explanation(request), kind))
            if (wanted(*event)) return event;
        return nullptr;
    }

    PlainTextTables tables_;
    std::unique_ptr<casemix_grouper> grouper_;
    std::vector<std::unique_ptr<rapidjson::Document>> documents_;
};

const std::string kProcedureSpell =
    R"({"Group":"APC","Spell":{"Id":"s","Episodes":[{"Id":"1","PROCODET":"RXX","Age":"40","SEX":"1","CLASSPAT":"1",)"
    R"("ADMISORC":"19","ADMIMETH":"11","DISDEST":"19","DISMETH":"1","EpiDur":"4","MAINSPEF":"300","TRETSPEF":"300",)"
    R"("NEOCARE":"8","Diagnosis":["K359"],"Procedure":["H011"]}]}})";

TEST_F(ExplainedExamples, AWinningEntryWithItsGate) {
    const Value* lookup = firstEvent(kProcedureSpell, "Lookup", [](const Value& event) {
        return event["Component"] == "Core1" && event["Code"] == "H011";
    });
    ASSERT_NE(lookup, nullptr);
    const Value& winner = (*lookup)["Winner"];
    EXPECT_EQ(winner["HRG"], "FF21Z");
    EXPECT_EQ(winner["Table"], "TriggerAndRulesToHrg.csv");
    const Value& group = (*lookup)["Groups"][0];
    EXPECT_EQ(group["Gate"]["RuleSet"], winner["Gate"]);
    EXPECT_TRUE(group["Gate"]["Result"].IsTrue());
    EXPECT_EQ(group["Entries"][0]["Result"], "matched");
}

TEST_F(ExplainedExamples, AnEntryThatLostBySortOrderComesAfterTheWinner) {
    bool seen = false;
    for (const std::string& request : testing::exampleRequests()) {
        for (const Value* lookup : eventsOf(explanation(request), "Lookup")) {
            for (const Value& group : (*lookup)["Groups"].GetArray())
                for (const Value& entry : group["Entries"].GetArray()) {
                    if (entry["Result"] != "not tried: sorts after the entry that matched") continue;
                    seen = true;
                    EXPECT_GT(entry["Entry"]["Row"].GetInt(), (*lookup)["Winner"]["Row"].GetInt());
                }
        }
    }
    EXPECT_TRUE(seen) << "no example has an entry after its winner";
}

TEST_F(ExplainedExamples, ARuleSetThatFailedOnOneRuleNamesItemValueAndList) {
    const Value* lookup = firstEvent(kProcedureSpell, "Lookup", [](const Value& event) {
        return event["Component"] == "Core7";
    });
    ASSERT_NE(lookup, nullptr);
    const Value* failed = nullptr;
    for (const Value& entry : (*lookup)["Groups"][0]["Entries"].GetArray())
        if (entry["Entry"]["RuleSet"] == "APC_BURN") failed = &entry;
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ((*failed)["Result"], "no match: its rule set failed");
    const Value& rule = (*failed)["Rules"][(*failed)["Rules"].Size() - 1];
    EXPECT_EQ(rule["DataItem"], "Diagnosis");
    EXPECT_EQ(rule["Read"][0], "K359");
    EXPECT_EQ(rule["List"], "APC_BurnDiag");
    EXPECT_TRUE(rule["Result"].IsFalse());
    EXPECT_EQ(rule["Rule"]["RuleSet"], "APC_BURN");
}

TEST_F(ExplainedExamples, AValidationErrorShowsTheCheckAndTheEntryOfItsStep) {
    std::string request = kProcedureSpell;
    request.replace(request.find(R"("SEX":"1")"), 9, R"("SEX":"7")");
    const Value& steps = explanation(request)["Episodes"][0]["Steps"];
    const Value& validation = steps[0];
    ASSERT_EQ(validation["Step"], "Validation");
    const Value* check = nullptr;
    for (const Value& event : validation["Events"].GetArray())
        if (event["Field"] == "SEX") check = &event;
    ASSERT_NE(check, nullptr);
    EXPECT_EQ((*check)["Value"], "7");
    EXPECT_EQ((*check)["List"], "SEX");
    EXPECT_TRUE((*check)["Entry"].IsNull());
    EXPECT_EQ((*check)["Result"], "failed: not listed");
    ASSERT_TRUE(validation.HasMember("Errors"));
    EXPECT_EQ(validation["Errors"][0]["Field"], "SEX");
    EXPECT_EQ(validation["Errors"][0]["Value"], "7");
}

TEST_F(ExplainedExamples, EmergencyPairsAreJudgedInTurnAndOneIsChosen) {
    bool chosenAfterAnother = false;
    for (const std::string& request : testing::exampleRequests()) {
        if (request.find(R"("Group":"EM")") == std::string::npos) continue;
        const std::vector<const Value*> candidates = eventsOf(explanation(request), "Candidate");
        int chosen = 0;
        for (const Value* candidate : candidates) {
            const std::string verdict = (*candidate)["Verdict"].GetString();
            if (verdict.starts_with("chosen")) ++chosen;
            if (verdict.starts_with("chosen") && verdict.find("sorts before") != std::string::npos)
                chosenAfterAnother = true;
            // A pair that loses names the HRG that beat it.
            if (verdict.starts_with("lost")) {
                EXPECT_GE(chosen, 1) << request;
            }
        }
    }
    EXPECT_TRUE(chosenAfterAnother) << "no example replaces a pair's HRG by one that sorts before it";
}

TEST_F(ExplainedExamples, ACriticalCareDayShowsItsHierarchy) {
    bool seen = false;
    for (const std::string& request : testing::exampleRequests()) {
        if (request.find(R"("Group":"PCC")") == std::string::npos) continue;
        for (const Value* ranking : eventsOf(explanation(request), "Ranking")) {
            EXPECT_EQ((*ranking)["List"], "PCCHier");
            if ((*ranking)["Dominant"].IsNull()) continue;
            seen = true;
            int dominants = 0;
            for (const Value& code : (*ranking)["Codes"].GetArray()) {
                if (code["Verdict"] == "dominant") {
                    ++dominants;
                    EXPECT_EQ(code["Code"], (*ranking)["Dominant"]);
                    EXPECT_EQ(code["Entry"]["Table"], "Lists.csv");
                }
            }
            EXPECT_EQ(dominants, 1);
        }
    }
    EXPECT_TRUE(seen);
}

TEST(Explanation, OfARequestThatIsNoneHasNoMode) {
    PlainTextTables tables = testing::demoTables();
    const auto grouper = grouperOver(tables);
    EXPECT_EQ(explained(*grouper, "not json"), R"({"Response":{},"Explanation":{"Mode":null,"Episodes":[]}})");
    char* text = nullptr;
    EXPECT_EQ(casemix_explain(nullptr, "{}", 2, &text, nullptr), CASEMIX_INVALID_ARGUMENT);
    EXPECT_EQ(text, nullptr);
}

}  // namespace
}  // namespace casemix
