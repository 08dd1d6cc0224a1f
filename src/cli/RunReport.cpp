#include "cli/RunReport.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>

#include "cli/HtmlReport.h"
#include "cli/ResponseFields.h"
#include "cli/TableSet.h"
#include "settings/PassPhraseSetting.h"

namespace casemix::cli {

namespace {

constexpr size_t kTopHrgs = 30;

std::string modeName(const std::string& mode) { return mode.empty() ? "(not given)" : mode; }

// Most frequent first; equal counts in name order.
std::vector<std::pair<std::string, int64_t>> ranked(const std::map<std::string, int64_t>& counts) {
    std::vector<std::pair<std::string, int64_t>> list(counts.begin(), counts.end());
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return list;
}

int64_t sum(const std::map<std::string, int64_t>& counts) {
    int64_t total = 0;
    for (const auto& [name, count] : counts) total += count;
    return total;
}

void addModes(HtmlReport& report, const RunProfile& profile) {
    report.startSection("Records by mode", "A spell is one request; records are the input lines or extract rows it was made of.");
    HtmlTable table("Records, spells and successes by mode",
                    {{"Mode"}, {"Records", true}, {"Spells", true}, {"Successes", true}, {"Success rate", true}});
    BarChart chart;
    chart.labelTitle = "mode";
    chart.valueTitle = "spells";
    chart.stacked = true;
    chart.series = {{"succeeded", {}}, {"failed", {}}};
    const auto addRow = [&](const std::string& name, const ModeCounts& counts) {
        table.addRow({{name}, countCell(counts.records), countCell(counts.spells), countCell(counts.successes),
                      shareCell(counts.successes, counts.spells)});
    };
    for (const auto& [mode, counts] : profile.modes()) {
        addRow(modeName(mode), counts);
        chart.labels.push_back(modeName(mode));
        chart.series[0].second.push_back(counts.successes);
        chart.series[1].second.push_back(counts.spells - counts.successes);
    }
    if (profile.modes().size() > 1) addRow("all modes", profile.total());
    report.addFigure("Spells by mode, succeeded and failed", chart, table);
}

void addCounts(HtmlReport& report, const std::string& label, const std::string& caption, const std::string& name,
               const std::map<std::string, int64_t>& counts, const std::string& valueTitle) {
    HtmlTable table(caption, {{name}, {"Count", true}, {"Share", true}}, true);
    BarChart chart;
    chart.labelTitle = name;
    chart.valueTitle = valueTitle;
    chart.series = {{valueTitle, {}}};
    const int64_t total = sum(counts);
    for (const auto& [value, count] : counts) {
        const std::string shown = value.empty() ? "(empty)" : value;
        table.addRow({{shown}, countCell(count), shareCell(count, total)});
        chart.labels.push_back(shown);
        chart.series[0].second.push_back(count);
    }
    report.addFigure(label, chart, table);
}

void addHrgMix(HtmlReport& report, const RunProfile& profile) {
    report.startSection("HRG mix", "The spell's HRG where the mode gives one, otherwise each episode's. The chart shows the " +
                                       std::to_string(kTopHrgs) + " most frequent; the table lists all (select a heading to sort).");
    const auto list = ranked(profile.hrgs());
    const int64_t total = sum(profile.hrgs());
    HtmlTable table("Every HRG", {{"HRG"}, {"Chapter"}, {"Count", true}, {"Share", true}}, true);
    BarChart chart;
    chart.horizontal = true;
    chart.labelTitle = "HRG";
    chart.valueTitle = "count";
    chart.series = {{"count", {}}};
    for (const auto& [hrg, count] : list) {
        const std::string shown = hrg.empty() ? "(empty)" : hrg;
        table.addRow({{shown}, {hrg.substr(0, 1)}, countCell(count), shareCell(count, total)});
        if (chart.labels.size() < kTopHrgs) {
            chart.labels.push_back(shown);
            chart.series[0].second.push_back(count);
        }
    }
    report.addFigure("The " + std::to_string(kTopHrgs) + " most frequent HRGs", chart, table, HtmlReport::Shape::TallBeside);
    report.startSection("HRG chapters", "The first letter of each HRG.");
    addCounts(report, "HRGs by chapter", "HRGs by chapter", "Chapter", profile.chapters(), "count");
}

void addBins(HtmlReport& report, const std::string& label, const std::string& name, const auto& bins, const auto& counts) {
    HtmlTable table(label, {{name}, {"Spells", true}, {"Share", true}});
    BarChart chart;
    chart.labelTitle = name;
    chart.valueTitle = "spells";
    chart.series = {{"spells", {}}};
    int64_t total = 0;
    for (const int64_t count : counts) total += count;
    for (size_t i = 0; i < bins.size(); ++i) {
        table.addRow({{bins[i].label}, countCell(counts[i]), shareCell(counts[i], total)});
        chart.labels.push_back(bins[i].label);
        chart.series[0].second.push_back(counts[i]);
    }
    report.addFigure(label, chart, table);
}

void addErrors(HtmlReport& report, const RunProfile& profile) {
    report.startSection("Errors by field and message", "Error entries of spells and episodes (select a heading to sort).");
    HtmlTable table("Error entries by field and message", {{"Field"}, {"Message"}, {"Entries", true}}, true);
    std::vector<std::pair<std::pair<std::string, std::string>, int64_t>> list(profile.errors().begin(), profile.errors().end());
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [error, count] : list) table.addRow({{error.first}, {error.second}, countCell(count)});
    report.addTable(table);
}

}  // namespace

std::string localTimeText(std::time_t time) {
    std::tm parts{};
    localtime_r(&time, &parts);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &parts);
    return text;
}

std::string modificationTimeText(const std::string& path) {
    struct stat status {};
    if (path == "-" || stat(path.c_str(), &status) != 0) return "";
    return localTimeText(status.st_mtime);
}

std::string fingerprintOrWarn(const std::string& folder) {
    const std::optional<std::string> passPhrase = readTablePassPhrase();
    TableSetText set;
    std::string reason = "no table pass phrase configured";
    if (passPhrase && readTableSet(folder, *passPhrase, set, reason)) return tableSetFingerprint(set);
    std::fprintf(stderr, "casemix: the report names no tables fingerprint: %s\n", reason.c_str());
    return "";
}

bool writeReportFile(const std::string& path, std::string_view text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    if (file) return true;
    std::fprintf(stderr, "casemix: cannot write the report to %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
}

std::string runReportHtml(const RunProfile& profile, const RunFacts& facts) {
    HtmlReport report("Grouping report");
    const std::string modified = modificationTimeText(facts.input);
    report.addFact("Input", facts.input == "-" ? "standard input" : facts.input, true);
    if (!modified.empty()) report.addFact("Input modified", modified);
    report.addFact("Report made", localTimeText(std::time(nullptr)));
    if (!facts.tablesFolder.empty()) report.addFact("Tables", facts.tablesFolder, true);
    report.addFact("Tables fingerprint", facts.fingerprint.empty() ? "not known" : facts.fingerprint, !facts.fingerprint.empty());
    const ModeCounts total = profile.total();
    report.addFact("Spells", std::to_string(total.spells) + " (" + std::to_string(total.records) + " records), " +
                                 shareCell(total.successes, total.spells).text + " grouped successfully");

    addModes(report, profile);
    addHrgMix(report, profile);
    report.startSection("Grouping method flags", "The spell's flag where the mode gives one, otherwise each episode's.");
    addCounts(report, "Grouping method flags", "Grouping method flags", "Flag", profile.methodFlags(), "count");
    report.startSection("Length of stay and trim points",
                        "Spells with a trim point: their reporting length of stay less the trim point, and their excess bed days.");
    addBins(report, "Length of stay against the trim point", "Length of stay", kStayBins, profile.stayBins());
    addBins(report, "Excess bed days", "Excess bed days", kExcessBins, profile.excessBins());
    addErrors(report, profile);
    return report.html();
}

void RunRecorder::record(unsigned job, const GroupingWork& work, std::string_view response) {
    partials_[job].add(fixedMode_.empty() ? requestKeys(work.request).mode : fixedMode_, response, work.records);
}

RunProfile RunRecorder::profile() const {
    RunProfile whole;
    for (const RunProfile& partial : partials_) whole.merge(partial);
    return whole;
}

}  // namespace casemix::cli

namespace casemix::cli {

bool writeRunReport(const std::string& path, const RunRecorder& recorder, const std::string& input,
                    const std::string& tablesFolder) {
    const RunFacts facts{input, tablesFolder, fingerprintOrWarn(tablesFolder)};
    return writeReportFile(path, runReportHtml(recorder.profile(), facts));
}

}  // namespace casemix::cli
