// Trigger matching: the cost of walking trigger lists of growing length, with
// and without an attached observer, and of matching the procedure trigger
// lists of the synthetic table set for realistic records.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "records/FieldCatalogue.h"
#include "records/Records.h"
#include "reference/ReferenceDatabase.h"
#include "tablefiles/SyntheticTables.h"
#include "rules/RuleEngine.h"

namespace {

using namespace casemix;

// Approach and site lists only: enough to prepare an engine.
const ReferenceDatabase& approachAndSite() {
    static const ReferenceDatabase* database = [] {
        auto* loaded = new ReferenceDatabase;
        PlainTextTables tables;
        for (const char* name : ReferenceDatabase::kFileNames) tables.files[name] = "";
        tables.files["Lists.csv.enc"] = "Approach,Y001,1\nSite,Z001,1\nSite,Z002,1\n";
        tables.files["TriggerAndRulesToHrg.csv.enc"] = "header\n";
        tables.files["Combination.csv.enc"] = "header\n";
        tables.files["Trimpoint.csv.enc"] = "HRG,x,y,Episode,SpellPlanned,SpellOther\n";
        loaded->loadFrom(tables);
        return loaded;
    }();
    return *database;
}

// A trigger list of `groups` groups of four entries each. Every gate and
// entry tests the record's procedures against a list of its own; only the
// last group's gate and last entry pass, so a match walks the whole list.
// With `gatesPass`, every gate passes and the entries do the walking.
struct LongTriggerList {
    std::vector<CodeList> lists;
    std::vector<RuleSet> ruleSets;
    TriggerGroupList groups;

    LongTriggerList(int groupCount, bool gatesPass) {
        const int entriesPerGroup = 4;
        const int ruleSetCount = groupCount * (entriesPerGroup + 1);
        lists.resize(ruleSetCount);
        ruleSets.resize(ruleSetCount);
        for (int i = 0; i < ruleSetCount; ++i) {
            for (int code = 0; code < 20; ++code) lists[i]["X" + std::to_string(i * 20 + code)] = 1;
            Rule rule;
            rule.type = RuleType::DataItemInList;
            rule.dataItem = "Procedure";
            rule.dataItemKind = fieldKind(rule.dataItem);  // as the loader resolves it
            rule.list = &lists[i];
            rule.from = 1;
            rule.to = 24;
            ruleSets[i].rules = {rule};
        }
        CodeList& passing = lists[ruleSetCount - 1];
        passing["P100"] = 1;
        int next = 0;
        for (int g = 0; g < groupCount; ++g) {
            const bool last = g + 1 == groupCount;
            RuleSet& gate = ruleSets[next++];
            if (gatesPass || last) gate.rules.front().list = &passing;
            TriggerGroup group{&gate, {}};
            for (int e = 0; e < entriesPerGroup; ++e) {
                RuleSet& entry = ruleSets[next++];
                const bool winner = last && e + 1 == entriesPerGroup;
                if (winner) entry.rules.front().list = &passing;
                group.entries.push_back(TriggerEntry{"HRG" + std::to_string(g), "", &entry, 0});
            }
            groups.push_back(std::move(group));
        }
    }
};

EpisodeRecord procedureRecord() {
    EpisodeRecord record;
    record.arrayRef("Procedure") = {"P100", "Z001", "P200", "Y001", "P300", "P400", "Z002", "P500"};
    record.setValue("GateTriggerField", "Procedure");
    record.setValue("GateTriggerPos", "0");
    record.setValue("DGVP", "P100");
    return record;
}

class CountingObserver : public MatchObserver {
public:
    void gateEvaluated(const TriggerGroup&, bool) override { ++trials; }
    void entryEvaluated(const TriggerGroup&, const TriggerEntry&, bool) override { ++trials; }
    int64_t trials = 0;
};

void matchLongList(benchmark::State& state, bool gatesPass, bool observed) {
    RuleEngine engine;
    engine.prepare(approachAndSite());
    const LongTriggerList list(static_cast<int>(state.range(0)), gatesPass);
    const EpisodeRecord record = procedureRecord();
    CountingObserver observer;
    for (auto _ : state) {
        TriggerMatch match;
        bool found = engine.matchTrigger(record, list.groups, false, match, observed ? &observer : nullptr);
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(match);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["ruleSets"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * (gatesPass ? state.range(0) * 5 : state.range(0) + 4),
        benchmark::Counter::kIsRate);
}

void BM_MatchFailingGates(benchmark::State& state) { matchLongList(state, false, false); }
void BM_MatchFailingGatesObserved(benchmark::State& state) { matchLongList(state, false, true); }
void BM_MatchFailingEntries(benchmark::State& state) { matchLongList(state, true, false); }
BENCHMARK(BM_MatchFailingGates)->RangeMultiplier(8)->Range(8, 4096);
BENCHMARK(BM_MatchFailingGatesObserved)->RangeMultiplier(8)->Range(8, 4096);
BENCHMARK(BM_MatchFailingEntries)->RangeMultiplier(8)->Range(8, 4096);

// The synthetic set at scale 1, loaded once.
const ReferenceDatabase& syntheticSet() {
    static const ReferenceDatabase* database = [] {
        auto* loaded = new ReferenceDatabase;
        PlainTextTables tables = synthesizeTables({1.0, 1});
        loaded->loadFrom(tables);
        return loaded;
    }();
    return *database;
}

// Records with diagnoses, procedures followed by site codes and the gate
// values a procedure component writes, each triggering a procedure that has
// a trigger list.
struct SyntheticRecords {
    std::vector<EpisodeRecord> records;
    std::vector<const TriggerGroupList*> lists;

    explicit SyntheticRecords(const ReferenceDatabase& database) {
        const TriggerCodeMap* procedures = database.findTriggerCodes("Core1", "OPCS");
        const ValidationList* icd = database.findValidationList("ICD");
        const CodeList* site = database.findCodeList("Site");
        if (procedures == nullptr || icd == nullptr || site == nullptr) return;
        std::vector<std::string> procedureCodes, diagnosisCodes, siteCodes;
        for (const auto& [code, groups] : *procedures) procedureCodes.push_back(code);
        diagnosisCodes = icd->codes();
        for (const auto& [code, value] : *site) siteCodes.push_back(code);
        std::mt19937 random(7);
        const auto pick = [&random](const std::vector<std::string>& from) { return from[random() % from.size()]; };
        for (int i = 0; i < 1000; ++i) {
            EpisodeRecord record;
            record.setValue("Age", std::to_string(random() % 100));
            record.setValue("SEX", random() % 2 ? "1" : "2");
            for (int d = 0; d < 6; ++d) record.appendValue("Diagnosis", pick(diagnosisCodes));
            record.arrayRef("DiagnosisCC") = record.arrayRef("Diagnosis");
            for (int p = 0; p < 6; ++p) {
                record.appendValue("Procedure", pick(procedureCodes));
                if (random() % 2) record.appendValue("Procedure", pick(siteCodes));
            }
            const std::string trigger = record.arrayRef("Procedure").front();
            record.setValue("GateTriggerField", "Procedure");
            record.setValue("GateTriggerPos", "0");
            record.setValue("DGVP", trigger);
            lists.push_back(&procedures->find(trigger)->second);
            records.push_back(std::move(record));
        }
    }
};

void BM_MatchSyntheticProcedures(benchmark::State& state) {
    const ReferenceDatabase& database = syntheticSet();
    RuleEngine engine;
    if (!engine.prepare(database)) {
        state.SkipWithError("the synthetic set has no approach and site lists");
        return;
    }
    const SyntheticRecords batch(database);
    if (batch.records.empty()) {
        state.SkipWithError("the synthetic set has no procedure triggers");
        return;
    }
    const bool excludeDominantProcedure = state.range(0) != 0;
    int64_t matched = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < batch.records.size(); ++i) {
            TriggerMatch match;
            matched += engine.matchTrigger(batch.records[i], *batch.lists[i], excludeDominantProcedure, match);
        }
    }
    benchmark::DoNotOptimize(matched);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(batch.records.size()));
}
BENCHMARK(BM_MatchSyntheticProcedures)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
