#include "cli/CompareCommand.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

#include "cli/CompareReport.h"
#include "cli/ComparisonRun.h"
#include "cli/CsvExtractSource.h"
#include "cli/ExitCode.h"
#include "cli/InputFile.h"
#include "cli/JsonLinesSource.h"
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
    if (options.tables.size() != 2) return complain("give --tables twice: the old folder, then the new");
    if (options.inputFormat == "csv" && options.spellKey.empty()) return complain("--input-format csv needs --spell-key COLUMN");
    if (options.inputFormat == "csv" && options.mode.empty()) return complain("--input-format csv needs --mode MODE");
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

std::unique_ptr<RequestSource> makeSource(const CompareOptions& options, FILE* input) {
    if (options.inputFormat != "csv") return std::make_unique<JsonLinesSource>(input);
    auto extract = std::make_unique<CsvExtractSource>(
        input, CsvLayout{options.mode, options.spellKey, options.spellId, options.episodeId}, stderr);
    if (extract->start()) return extract;
    std::fprintf(stderr, "casemix: %s\n", extract->failureReason().c_str());
    return nullptr;
}

struct OutputFile {
    FILE* file = nullptr;
    ~OutputFile() {
        if (file != nullptr) std::fclose(file);
    }
};

}  // namespace

int runCompare(const CompareOptions& options) {
    if (!usageIsSound(options)) return kUsage;
    const std::string oldFolder = tablesFolder(options.tables[0]);
    const std::string newFolder = tablesFolder(options.tables[1]);
    const std::optional<TableSetDifference> tables = diffTableFolders(oldFolder, newFolder);
    if (!tables) return kFailure;

    const InputFileHandle input = openInputFile(options.input);
    if (!input) return kUsage;
    OutputFile changes;
    if (!options.changesFile.empty() && (changes.file = std::fopen(options.changesFile.c_str(), "wb")) == nullptr) {
        std::fprintf(stderr, "casemix: cannot write the changes to %s\n", options.changesFile.c_str());
        return kUsage;
    }
    PluginLibrary plugin;
    if (!openPlugin(plugin, options.pluginPath)) return kFailure;
    const std::unique_ptr<Grouper> before = openOrComplain(plugin, oldFolder);
    const std::unique_ptr<Grouper> after = before ? openOrComplain(plugin, newFolder) : nullptr;
    if (!after) return kFailure;
    const std::unique_ptr<RequestSource> source = makeSource(options, input.get());
    if (!source) return kUsage;

    ComparisonSettings settings;
    settings.jobs = options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
    settings.fixedMode = options.inputFormat == "csv" ? options.mode : "";
    settings.keyIsLine = options.inputFormat != "csv";
    ComparisonTally tally;
    std::atomic<int64_t> recordsDone{0};
    const auto started = std::chrono::steady_clock::now();
    ProgressLine progress(recordsDone, stderr, !options.quiet);
    const bool written = ComparisonRun(*before, *after, settings).run(*source, changes.file, tally, recordsDone);
    progress.stop();
    if (!written || (changes.file != nullptr && std::fclose(changes.file) != 0)) {
        changes.file = nullptr;
        std::fprintf(stderr, "casemix: writing the changes to %s failed\n", options.changesFile.c_str());
        return kFailure;
    }
    changes.file = nullptr;

    const ComparisonFacts facts{options.input, oldFolder, newFolder, before->fingerprint(), after->fingerprint()};
    const std::string text = comparisonText(tally, *tables, facts);
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (!options.quiet) {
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
