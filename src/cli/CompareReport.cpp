#include "cli/CompareReport.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <set>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "cli/HtmlReport.h"
#include "cli/RunReport.h"

namespace casemix::cli {

namespace {

constexpr size_t kHeatMapHrgs = 12;
constexpr size_t kTextMigrations = 20;

using Pair = std::pair<std::string, std::string>;
using RankedPairs = std::vector<std::pair<Pair, int64_t>>;

RankedPairs migrations(const ModeComparison& counts) {
    RankedPairs list = rankedMatrix(counts.matrix);
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& entry) { return entry.first.first == entry.first.second; }),
               list.end());
    return list;
}

std::string hrgName(const std::string& hrg) { return hrg.empty() ? "(none)" : hrg; }
std::string modeName(const std::string& mode) { return mode.empty() ? "(not given)" : mode; }

std::string format(const char* pattern, long long a, long long b = 0) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

void appendModeText(std::string& out, const std::string& name, const ModeComparison& counts, bool withMigrations) {
    out += name + ": " + format("%lld spells (%lld records), ", counts.spells, counts.records) +
           format("%lld changed\n", counts.changed);
    for (size_t kind = 0; kind < kChangeKinds; ++kind)
        if (counts.kinds[kind] != 0)
            out += format("  %10lld  ", counts.kinds[kind]) + changeKindLabel(static_cast<ChangeKind>(kind)) + "\n";
    if (!withMigrations) return;
    const RankedPairs list = migrations(counts);
    if (!list.empty()) out += "  HRG migrations (old -> new):\n";
    for (size_t i = 0; i < list.size() && i < kTextMigrations; ++i)
        out += format("  %10lld  ", list[i].second) + hrgName(list[i].first.first) + " -> " + hrgName(list[i].first.second) + "\n";
    if (list.size() > kTextMigrations) out += format("  ... and %lld more\n", static_cast<long long>(list.size() - kTextMigrations));
}

std::string tablesLine(const TableSetDifference& tables) {
    std::string line;
    for (const TableDifference& table : tables.tables) {
        if (table.empty()) continue;
        line += std::string(line.empty() ? "" : "; ") + tableLayout(table.table).name +
                format(" %lld added, %lld removed, ", static_cast<long long>(table.added), static_cast<long long>(table.removed)) +
                format("%lld changed", static_cast<long long>(table.changed));
    }
    return line.empty() ? "no differences" : line;
}

}  // namespace

std::string comparisonText(const ComparisonTally& tally, const TableSetDifference& tables, const ComparisonFacts& facts) {
    std::string out = "old tables: " + facts.oldTables + " (fingerprint " + facts.oldFingerprint + ")\n" +
                      "new tables: " + facts.newTables + " (fingerprint " + facts.newFingerprint + ")\n" +
                      "table differences: " + tablesLine(tables) + "\n";
    for (const auto& [mode, counts] : tally.modes()) appendModeText(out, modeName(mode), counts, true);
    if (tally.modes().size() > 1) appendModeText(out, "all modes", tally.total(), false);
    return out;
}

namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

void writeKinds(JsonWriter& writer, const ModeComparison& counts) {
    writer.Key("changes");
    writer.StartObject();
    for (size_t kind = 0; kind < kChangeKinds; ++kind) {
        writer.Key(changeKindName(static_cast<ChangeKind>(kind)));
        writer.Int64(counts.kinds[kind]);
    }
    writer.EndObject();
}

void writeCounts(JsonWriter& writer, const ModeComparison& counts) {
    writer.Key("records");
    writer.Int64(counts.records);
    writer.Key("spells");
    writer.Int64(counts.spells);
    writer.Key("changed");
    writer.Int64(counts.changed);
    writeKinds(writer, counts);
}

void writePairs(JsonWriter& writer, const char* name, const RankedPairs& pairs) {
    writer.Key(name);
    writer.StartArray();
    for (const auto& [pair, count] : pairs) {
        writer.StartObject();
        writer.Key("old");
        writer.String(pair.first);
        writer.Key("new");
        writer.String(pair.second);
        writer.Key("count");
        writer.Int64(count);
        writer.EndObject();
    }
    writer.EndArray();
}

void writeSide(JsonWriter& writer, const char* name, const std::string& folder, const std::string& fingerprint) {
    writer.Key(name);
    writer.StartObject();
    writer.Key("tables");
    writer.String(folder);
    writer.Key("fingerprint");
    writer.String(fingerprint);
    writer.EndObject();
}

}  // namespace

std::string comparisonJson(const ComparisonTally& tally, const TableSetDifference& tables, const ComparisonFacts& facts) {
    rapidjson::StringBuffer text;
    JsonWriter writer(text);
    writer.StartObject();
    writer.Key("input");
    writer.String(facts.input);
    writeSide(writer, "old", facts.oldTables, facts.oldFingerprint);
    writeSide(writer, "new", facts.newTables, facts.newFingerprint);
    writer.Key("modes");
    writer.StartArray();
    for (const auto& [mode, counts] : tally.modes()) {
        writer.StartObject();
        writer.Key("mode");
        writer.String(mode);
        writeCounts(writer, counts);
        writePairs(writer, "migrations", migrations(counts));
        writePairs(writer, "matrix", rankedMatrix(counts.matrix));
        writer.EndObject();
    }
    writer.EndArray();
    writer.Key("total");
    writer.StartObject();
    writeCounts(writer, tally.total());
    writer.EndObject();
    writer.Key("tableDifferences");
    std::string differences = differenceJson(tables, false);
    differences.pop_back();  // its closing line feed
    writer.RawValue(differences.data(), differences.size(), rapidjson::kObjectType);
    writer.EndObject();
    return std::string(text.GetString(), text.GetSize()) + "\n";
}

namespace {

void addChangesByMode(HtmlReport& report, const ComparisonTally& tally) {
    report.startSection("Changed spells", "A spell changed when its response under the new tables differs from the old in any way. "
                                          "A spell may change in several ways at once.");
    HtmlTable modes("Spells changed by mode", {{"Mode"}, {"Spells", true}, {"Changed", true}, {"Share", true}});
    BarChart modeChart;
    modeChart.labelTitle = "mode";
    modeChart.valueTitle = "spells";
    modeChart.stacked = true;
    modeChart.series = {{"changed", {}}, {"unchanged", {}}};
    modeChart.colors = {"#d1495b", "#c4ccd4"};
    for (const auto& [mode, counts] : tally.modes()) {
        modes.addRow({{modeName(mode)}, countCell(counts.spells), countCell(counts.changed), shareCell(counts.changed, counts.spells)});
        modeChart.labels.push_back(modeName(mode));
        modeChart.series[0].second.push_back(counts.changed);
        modeChart.series[1].second.push_back(counts.spells - counts.changed);
    }
    const ModeComparison total = tally.total();
    if (tally.modes().size() > 1)
        modes.addRow({{"all modes"}, countCell(total.spells), countCell(total.changed), shareCell(total.changed, total.spells)});
    report.addFigure("Spells changed and unchanged by mode", modeChart, modes);

    std::vector<HtmlTable::Column> columns = {{"Kind of change"}};
    for (const auto& [mode, counts] : tally.modes()) columns.push_back({modeName(mode), true});
    if (tally.modes().size() > 1) columns.push_back({"all modes", true});
    HtmlTable kinds("Changed spells by kind of change and mode", columns);
    BarChart kindChart;
    kindChart.horizontal = true;
    kindChart.labelTitle = "kind of change";
    kindChart.valueTitle = "spells";
    kindChart.series = {{"spells", {}}};
    for (size_t kind = 0; kind < kChangeKinds; ++kind) {
        std::vector<TableCell> row = {{changeKindLabel(static_cast<ChangeKind>(kind))}};
        for (const auto& [mode, counts] : tally.modes()) row.push_back(countCell(counts.kinds[kind]));
        if (tally.modes().size() > 1) row.push_back(countCell(total.kinds[kind]));
        kinds.addRow(std::move(row));
        kindChart.labels.push_back(changeKindLabel(static_cast<ChangeKind>(kind)));
        kindChart.series[0].second.push_back(total.kinds[kind]);
    }
    report.addFigure("Changed spells by kind of change", kindChart, kinds, HtmlReport::Shape::TableBelow);
}

// The HRGs of the heat map: those that migrate most, then the most
// frequent; the rest are gathered as "other".
HeatMap migrationHeatMap(const ModeComparison& total) {
    std::map<std::string, std::pair<int64_t, int64_t>> weight;  // HRG -> (spells migrating, spells)
    for (const auto& [pair, count] : total.matrix) {
        const bool moved = pair.first != pair.second;
        for (const std::string* hrg : {&pair.first, &pair.second}) {
            weight[*hrg].first += moved ? count : 0;
            weight[*hrg].second += count;
        }
    }
    std::vector<std::pair<std::string, std::pair<int64_t, int64_t>>> ranked(weight.begin(), weight.end());
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<std::string> shown;
    for (size_t i = 0; i < ranked.size() && i < kHeatMapHrgs; ++i) shown.push_back(ranked[i].first);
    std::sort(shown.begin(), shown.end());
    const bool others = ranked.size() > shown.size();
    HeatMap map;
    for (const std::string& hrg : shown) map.rows.push_back(hrgName(hrg));
    if (others) map.rows.push_back("other");
    map.columns = map.rows;
    map.values.assign(map.rows.size(), std::vector<int64_t>(map.columns.size(), 0));
    const auto place = [&](const std::string& hrg) {
        const auto found = std::find(shown.begin(), shown.end(), hrg);
        return found != shown.end() ? static_cast<size_t>(found - shown.begin()) : shown.size();
    };
    for (const auto& [pair, count] : total.matrix) map.values[place(pair.first)][place(pair.second)] += count;
    map.rowTitle = "old HRG";
    map.columnTitle = "new HRG";
    return map;
}

void addMigrations(HtmlReport& report, const ComparisonTally& tally) {
    report.startSection("HRG migration", "Rows are the HRGs under the old tables, columns under the new; an outlined cell is a spell "
                                         "that kept its HRG. The map shows the " + std::to_string(kHeatMapHrgs) +
                                         " HRGs that migrate most; the table lists every migration (select a heading to sort).");
    HtmlTable table("HRG migrations, old to new", {{"Mode"}, {"Old HRG"}, {"New HRG"}, {"Spells", true}}, true);
    for (const auto& [mode, counts] : tally.modes())
        for (const auto& [pair, count] : migrations(counts))
            table.addRow({{modeName(mode)}, {hrgName(pair.first)}, {hrgName(pair.second)}, countCell(count)});
    report.addFigure("Migration matrix of the HRGs that migrate most", migrationHeatMap(tally.total()), table);
}

void addTableDifferences(HtmlReport& report, const TableSetDifference& tables) {
    report.startSection("Table differences", "Entries of each table by its natural key; casemix tables diff lists them one by one.");
    HtmlTable table("Differences by table", {{"Table"}, {"Old entries", true}, {"New entries", true}, {"Added", true},
                                             {"Removed", true}, {"Changed", true}});
    BarChart chart;
    chart.horizontal = true;
    chart.stacked = true;
    chart.labelTitle = "table";
    chart.valueTitle = "entries";
    chart.series = {{"added", {}}, {"removed", {}}, {"changed", {}}};
    const auto count = [](size_t value) { return countCell(static_cast<int64_t>(value)); };
    for (const TableDifference& difference : tables.tables) {
        const char* name = tableLayout(difference.table).name;
        table.addRow({{name}, count(difference.oldEntries), count(difference.newEntries), count(difference.added),
                      count(difference.removed), count(difference.changed)});
        chart.labels.push_back(name);
        chart.series[0].second.push_back(static_cast<int64_t>(difference.added));
        chart.series[1].second.push_back(static_cast<int64_t>(difference.removed));
        chart.series[2].second.push_back(static_cast<int64_t>(difference.changed));
    }
    report.addFigure("Entries added, removed and changed by table", chart, table, HtmlReport::Shape::TableBelow);
}

}  // namespace

std::string comparisonHtml(const ComparisonTally& tally, const TableSetDifference& tables, const ComparisonFacts& facts) {
    HtmlReport report("Comparison of two table sets");
    report.addFact("Input", facts.input == "-" ? "standard input" : facts.input, true);
    const std::string modified = modificationTimeText(facts.input);
    if (!modified.empty()) report.addFact("Input modified", modified);
    report.addFact("Report made", localTimeText(std::time(nullptr)));
    report.addFact("Old tables", facts.oldTables, true);
    report.addFact("Old fingerprint", facts.oldFingerprint, true);
    report.addFact("New tables", facts.newTables, true);
    report.addFact("New fingerprint", facts.newFingerprint, true);
    const ModeComparison total = tally.total();
    report.addFact("Spells", std::to_string(total.spells) + " (" + std::to_string(total.records) + " records), " +
                                 std::to_string(total.changed) + " changed (" + shareCell(total.changed, total.spells).text + ")");
    addChangesByMode(report, tally);
    addMigrations(report, tally);
    addTableDifferences(report, tables);
    return report.html();
}

}  // namespace casemix::cli
