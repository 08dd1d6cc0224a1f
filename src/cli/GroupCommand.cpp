#include "cli/GroupCommand.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include "cli/BatchGrouper.h"
#include "cli/CsvExtractSource.h"
#include "cli/CsvResultFormatter.h"
#include "cli/ExitCode.h"
#include "cli/JsonLinesSource.h"
#include "cli/PeakMemory.h"
#include "cli/PreparedPlugin.h"
#include "cli/ProgressLine.h"
#include "cli/RunReport.h"

namespace casemix::cli {

namespace {

bool usageIsSound(const GroupOptions& options) {
    const auto complain = [](const char* text) {
        std::fprintf(stderr, "casemix group: %s\nRun with --help for more information.\n", text);
        return false;
    };
    const bool csvIn = options.inputFormat == "csv";
    const bool csvOut = options.outputFormat == "csv";
    if (csvIn && options.spellKey.empty()) return complain("--input-format csv needs --spell-key COLUMN");
    if ((csvIn || csvOut) && options.mode.empty()) return complain("CSV input or output needs --mode MODE");
    return true;
}

class InputFile {
public:
    explicit InputFile(const std::string& name)
        : file_(name == "-" ? stdin : std::fopen(name.c_str(), "rb")), owned_(name != "-") {}
    ~InputFile() {
        if (owned_ && file_ != nullptr) std::fclose(file_);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    FILE* get() const { return file_; }

private:
    FILE* file_;
    bool owned_;
};

bool writeSummaryFile(const std::string& name, const GroupingSummary& summary) {
    std::ofstream file(name, std::ios::binary | std::ios::trunc);
    const std::string text = summary.json();
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    if (file) return true;
    std::fprintf(stderr, "casemix: cannot write the summary to %s\n", name.c_str());
    return false;
}

}  // namespace

int runGroup(const GroupOptions& options) {
    if (!usageIsSound(options)) return kUsage;
    const InputFile input(options.input);
    if (input.get() == nullptr) {
        std::fprintf(stderr, "casemix: cannot open %s: %s\n", options.input.c_str(), std::strerror(errno));
        return kUsage;
    }
    PluginLibrary plugin;
    if (!openPlugin(plugin, options.pluginPath)) return kFailure;
    if (!preparePlugin(plugin, tablesFolder(options.tables))) return kFailure;

    std::unique_ptr<RequestSource> source;
    if (options.inputFormat == "csv") {
        auto extract = std::make_unique<CsvExtractSource>(
            input.get(), CsvLayout{options.mode, options.spellKey, options.spellId, options.episodeId}, stderr);
        if (!extract->start()) {
            std::fprintf(stderr, "casemix: %s\n", extract->failureReason().c_str());
            return kUsage;
        }
        source = std::move(extract);
    } else {
        source = std::make_unique<JsonLinesSource>(input.get());
    }

    std::unique_ptr<ResponseFormatter> formatter;
    if (options.outputFormat == "csv") {
        ModeOutputs outputs;
        if (!ModeOutputs::fromSchema(plugin, options.mode, outputs)) {
            std::fprintf(stderr, "casemix: the plug-in has no mode %s\n", options.mode.c_str());
            return kUsage;
        }
        const std::string keyColumn = options.inputFormat == "csv" ? options.spellKey : "Line";
        formatter = std::make_unique<CsvResultFormatter>(keyColumn, std::move(outputs));
    } else {
        formatter = std::make_unique<JsonLinesFormatter>();
    }

    BatchSettings settings;
    settings.jobs = options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
    std::optional<RunRecorder> recorder;
    if (!options.reportFile.empty()) {
        recorder.emplace(settings.jobs, options.inputFormat == "csv" ? options.mode : "");
        settings.observe = [&](unsigned job, const GroupingWork& work, std::string_view response) { recorder->record(job, work, response); };
    }
    const auto started = std::chrono::steady_clock::now();
    std::atomic<int64_t> recordsDone{0};
    GroupingSummary summary;
    ProgressLine progress(recordsDone, stderr, !options.quiet);
    const bool written = BatchGrouper(plugin, *formatter, settings).run(*source, stdout, summary, recordsDone);
    progress.stop();

    if (!options.quiet) {
        summary.writeText(stderr);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::fprintf(stderr, "%u jobs, %.2f s, %.0f records/s, peak memory %.1f MiB\n", settings.jobs, seconds,
                     seconds > 0 ? static_cast<double>(summary.records()) / seconds : 0.0, peakMemoryMiB());
    }
    const bool summarized = options.summaryFile.empty() || writeSummaryFile(options.summaryFile, summary);
    if (!written) {
        std::fprintf(stderr, "casemix: writing the results failed: %s\n", std::strerror(errno));
        return kFailure;
    }
    if (!summarized) return kFailure;
    if (recorder && !writeRunReport(options.reportFile, *recorder, options.input, tablesFolder(options.tables))) return kFailure;
    return source->rejected() > 0 ? kInputRejected : kSuccess;
}

}  // namespace casemix::cli
