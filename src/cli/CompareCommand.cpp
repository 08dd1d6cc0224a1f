#include "cli/CompareCommand.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include "cli/CompareReport.h"
#include "cli/ComparisonRun.h"
#include "cli/ExitCode.h"
#include "cli/PeakMemory.h"
#include "cli/PreparedPlugin.h"
#include "cli/ProgressLine.h"
#include "cli/RunReport.h"
#include "cli/TablesDiffCommand.h"

namespace casemix::cli {

namespace {

bool usageIsSound(const CompareOptions& options) {
    const auto complain = [](const char* text) {
        std::fprintf(stderr, "casemix compare: %s\nRun with --help for more information.\n", text);
        return false;
    };
    const GroupOptions& grouping = options.grouping;
    if (options.tables.size() != 2) return complain("give --tables twice: the old folder, then the new");
    if (grouping.inputFormat == "csv" && grouping.spellKey.empty()) return complain("--input-format csv needs --spell-key COLUMN");
    if (grouping.inputFormat == "csv" && grouping.mode.empty()) return complain("--input-format csv needs --mode MODE");
    if (grouping.delimiter != "tab" && grouping.delimiter.size() != 1)
        return complain("--delimiter takes one character, or tab");
    return true;
}

std::unique_ptr<Grouper> openOrComplain(const PluginLibrary& plugin, const std::string& folder) {
    OpenStatus status;
    std::unique_ptr<Grouper> grouper = Grouper::open(plugin.api(), folder, status);
    if (grouper == nullptr || !status.ok()) {
        std::fprintf(stderr, "casemix: the tables in %s could not be opened: %s\n", folder.c_str(),
                     status.reason.empty() ? "no reason given" : status.reason.c_str());
        return nullptr;
    }
    return grouper;
}

struct OutputFile {
    FILE* file = nullptr;
    ~OutputFile() {
        if (file != nullptr) std::fclose(file);
    }
    bool close() {
        FILE* closing = file;
        file = nullptr;
        return closing == nullptr || std::fclose(closing) == 0;
    }
};

}  // namespace

int runCompare(const CompareOptions& options) {
    if (!usageIsSound(options)) return kUsage;
    const GroupOptions& grouping = options.grouping;
    InputFile input;  // first, as casemix group does: a closed standard input is found so
    if (!input.open(grouping.input)) {
        std::fprintf(stderr, "casemix: %s\n", input.reason().c_str());
        return kUsage;
    }
    LineReader reader(input.fd(), static_cast<size_t>(grouping.maxLine));
    if (!inputReadable(grouping, input, reader, "compare")) return kUsage;

    const std::string oldFolder = tablesFolder(options.tables[0]);
    const std::string newFolder = tablesFolder(options.tables[1]);
    const std::optional<TableSetDifference> tables = diffTableFolders(oldFolder, newFolder);
    if (!tables) return kFailure;
    OutputFile changes;
    if (!options.changesFile.empty() && (changes.file = std::fopen(options.changesFile.c_str(), "wb")) == nullptr) {
        std::fprintf(stderr, "casemix: cannot write the changes to %s\n", options.changesFile.c_str());
        return kUsage;
    }
    PluginLibrary plugin;
    if (!openPlugin(plugin, grouping.pluginPath)) return kFailure;
    const std::unique_ptr<Grouper> before = openOrComplain(plugin, oldFolder);
    const std::unique_ptr<Grouper> after = before ? openOrComplain(plugin, newFolder) : nullptr;
    if (!after) return kFailure;
    // The input is read against the modes of the old tables' schema.
    if (!preparePlugin(plugin, oldFolder)) return kFailure;
    SchemaModes modes;
    std::string mode;
    const std::unique_ptr<RequestSource> source = openRequestSource(grouping, plugin, reader, modes, mode);
    if (!source) return kUsage;

    ComparisonSettings settings;
    settings.jobs = grouping.jobs != 0 ? grouping.jobs : defaultJobs();
    settings.fixedMode = grouping.inputFormat == "csv" ? mode : "";
    settings.keyIsLine = grouping.inputFormat != "csv";
    settings.maxResponse = grouping.maxResponse;
    ComparisonTally tally;
    BatchProgress progressFigures;
    const auto started = std::chrono::steady_clock::now();
    ProgressLine progress(progressFigures, input.size(), stderr, !grouping.quiet);
    const bool written = ComparisonRun(*before, *after, settings).run(*source, changes.file, tally, progressFigures);
    progress.stop();
    if (!changes.close() || !written) {
        std::fprintf(stderr, "casemix: writing the changes to %s failed\n", options.changesFile.c_str());
        return kFailure;
    }
    if (const std::string damaged = source->failure(); !damaged.empty()) {
        std::fprintf(stderr, "casemix: %s\n", damaged.c_str());
        return kFailure;
    }

    const ComparisonFacts facts{grouping.input, oldFolder, newFolder, before->fingerprint(), after->fingerprint()};
    const std::string text = comparisonText(tally, *tables, facts);
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (!grouping.quiet) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::fprintf(stderr, "%u jobs, %.2f s, %.0f records/s compared, peak memory %.1f MiB\n", settings.jobs, seconds,
                     seconds > 0 ? static_cast<double>(tally.total().records) / seconds : 0.0, peakMemoryMiB());
    }
    bool reported = true;
    if (!options.summaryFile.empty()) reported = writeReportFile(options.summaryFile, comparisonJson(tally, *tables, facts));
    if (!options.reportFile.empty()) reported = writeReportFile(options.reportFile, comparisonHtml(tally, *tables, facts)) && reported;
    if (std::fflush(stdout) != 0 || !reported) return kFailure;
    return source->rejected() > 0 ? kInputRejected : kSuccess;
}

}  // namespace casemix::cli
