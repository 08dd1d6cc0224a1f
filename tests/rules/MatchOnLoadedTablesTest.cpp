// A trigger list matched on loaded tables, through its compiled steps, the
// memo of one match's answers and the codes' list memberships, finds the
// entry that reading every rule alone from its own list finds.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "records/Records.h"
#include "reference/ReferenceDatabase.h"
#include "rules/RuleEngine.h"
#include "rules/RuleTests.h"
#include "support/SmallSyntheticTables.h"

namespace casemix {
namespace {

// The first entry, in file order, whose gate and rule set pass, each rule
// read alone: its item found in the record, each code asked of its list.
TriggerMatch matchedRuleByRule(const EpisodeRecord& record, const TriggerGroupList& groups,
                               const ApproachOrSiteCodes& approachOrSite, bool excludeDominantProcedure) {
    const auto passes = [&](const RuleSet* ruleSet) {
        if (ruleSet == nullptr) return false;
        for (const Rule& rule : ruleSet->rules)
            if (!testRule(rule, RuleInput{record, approachOrSite, excludeDominantProcedure})) return false;
        return true;
    };
    for (const TriggerGroup& group : groups) {
        if (!passes(group.gate)) continue;
        for (const TriggerEntry& entry : group.entries)
            if (passes(entry.ruleSet)) return TriggerMatch{&group, &entry};
    }
    return TriggerMatch{};
}

std::vector<std::string> codesOf(const ReferenceDatabase& db, const std::string& component, const std::string& kind) {
    std::vector<std::string> codes;
    for (const auto& [code, groups] : db.triggers().at(component).at(kind)) codes.push_back(code);
    return codes;
}

TEST(MatchOnLoadedTables, FindsTheEntryThatEveryRuleReadAloneFinds) {
    const ReferenceDatabase& db = testing::smallSyntheticTables();
    RuleEngine engine;
    ASSERT_TRUE(engine.prepare(db));
    ApproachOrSiteCodes approachOrSite;
    ASSERT_TRUE(approachOrSite.prepare(db));
    const std::vector<std::string> diagnoses = codesOf(db, "Core1", "ICD");
    const std::vector<std::string> procedures = codesOf(db, "Core1", "OPCS");
    ASSERT_FALSE(diagnoses.empty());
    ASSERT_FALSE(procedures.empty());

    std::mt19937 random(7);
    const auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
    size_t matched = 0;
    size_t tried = 0;
    for (int r = 0; r < 150; ++r) {
        // Codes drawn from the tables, a few repeated; some records hold more
        // codes than a match keeps room for, whose codes are asked one by one.
        EpisodeRecord record;
        TextList& diagnosis = record.arrayRef("Diagnosis");
        TextList& procedure = record.arrayRef("Procedure");
        const size_t diagnosisCount = r % 25 == 24 ? 120 : 1 + random() % 6;
        for (size_t i = 0; i < diagnosisCount; ++i) diagnosis.push_back(pick(diagnoses));
        for (size_t i = 0, n = random() % 9; i < n; ++i)
            procedure.push_back(i > 0 && random() % 4 == 0 ? procedure[i - 1] : pick(procedures));
        record.arrayRef("DiagnosisCC") = TextList(diagnosis.begin() + 1, diagnosis.end());
        if (!procedure.empty()) {
            record.arrayRef("ProcedureOld") = {pick(procedures), procedure.front()};
            record.setValue("DGVP", procedure.front());
            record.setValue("GateTriggerField", "Procedure");
            record.setValue("GateTriggerPos", std::to_string(random() % procedure.size()));
        }
        record.setValue("SEX", std::to_string(1 + random() % 2));
        record.setValue("Age", std::to_string(random() % 100));
        record.setValue("EpiDur", std::to_string(random() % 30));
        const bool excludeDominantProcedure = r % 3 == 0;

        // The lists grouping asks of such a record: those of its codes and those applied to every record.
        std::vector<std::pair<const TriggerCodeMap*, std::string>> lists;
        for (const std::string& code : diagnosis) lists.emplace_back(&db.triggers().at("Core1").at("ICD"), code);
        for (const std::string& code : procedure) lists.emplace_back(&db.triggers().at("Core1").at("OPCS"), code);
        lists.emplace_back(&db.triggers().at("Core5").at("Default"), "0");
        lists.emplace_back(&db.triggers().at("Core7").at("Default"), "0");
        for (const auto& [codes, code] : lists) {
            SCOPED_TRACE("record " + std::to_string(r) + ", list of " + code);
            const TriggerCandidates candidates = codes->candidates(code);
            ASSERT_TRUE(candidates);
            const TriggerMatch expected =
                matchedRuleByRule(record, *candidates.groups, approachOrSite, excludeDominantProcedure);
            TriggerMatch match;
            EXPECT_EQ(engine.matchTrigger(record, candidates, excludeDominantProcedure, match), expected.entry != nullptr);
            EXPECT_EQ(match.group, expected.group);
            EXPECT_EQ(match.entry, expected.entry);
            ++tried;
            matched += expected.entry != nullptr ? 1 : 0;
        }
    }
    // Both answers occur, so neither "always" nor "never" would pass.
    EXPECT_GT(matched, 0u);
    EXPECT_LT(matched, tried);
}

}  // namespace
}  // namespace casemix
