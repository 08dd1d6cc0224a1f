#include "cli/GroupCommand.h"

#include <sched.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include "cli/BatchGrouper.h"
#include "cli/CsvExtractSource.h"
#include "cli/CsvResultFormatter.h"
#include "cli/ExitCode.h"
#include "cli/InputFile.h"
#include "cli/JsonLinesSource.h"
#include "cli/LineReader.h"
#include "cli/ModeOutputs.h"
#include "cli/PeakMemory.h"
#include "cli/PreparedPlugin.h"
#include "cli/ProgressLine.h"
#include "cli/RunReport.h"

namespace casemix::cli {

namespace {

bool complain(const std::string& text) {
    std::fprintf(stderr, "casemix group: %s\nRun with --help for more information.\n", text.c_str());
    return false;
}

bool usageIsSound(const GroupOptions& options) {
    const bool csvIn = options.inputFormat == "csv";
    const bool csvOut = options.outputFormat == "csv";
    if (csvIn && options.spellKey.empty()) return complain("--input-format csv needs --spell-key COLUMN");
    if ((csvIn || csvOut) && options.mode.empty()) return complain("CSV input or output needs --mode MODE");
    if (options.lineBuffered && options.noLineBuffered)
        return complain("--line-buffered and --no-line-buffered exclude each other");
    if (options.delimiter != "tab" && options.delimiter.size() != 1)
        return complain("--delimiter takes one character (or tab), not \"" + options.delimiter + "\"");
    if (options.delimiter == "\"" || options.delimiter == "\n" || options.delimiter == "\r")
        return complain("--delimiter cannot be a quote or a line end");
    return true;
}

// The mode as the tables spell it; a usage error naming the modes there are when none matches.
bool resolveMode(const SchemaModes& modes, const std::string& given, std::string& mode) {
    mode = modes.find(given);
    if (!mode.empty()) return true;
    std::string known;
    for (const std::string& name : modes.names()) known += (known.empty() ? "" : ", ") + name;
    return complain("unknown mode " + given + "; the tables prepare " + (known.empty() ? "no mode" : known));
}

bool writeSummaryFile(const std::string& name, const GroupingSummary& summary) {
    std::ofstream file(name, std::ios::binary | std::ios::trunc);
    const std::string text = summary.json();
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    if (file) return true;
    std::fprintf(stderr, "casemix: cannot write the summary to %s\n", name.c_str());
    return false;
}

// A gzip file starts with these two bytes.
bool looksCompressed(LineReader& reader) { return reader.peek(2) == std::string_view("\x1f\x8b", 2); }

}  // namespace

unsigned defaultJobs() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    return std::max(1u, std::thread::hardware_concurrency());
}

bool inputReadable(const GroupOptions& options, const InputFile& input, LineReader& reader, const char* command) {
    if (looksCompressed(reader)) {
        const std::string shown = options.input == "-" ? "FILE" : options.input;
        std::fprintf(stderr, "casemix: %s is gzip-compressed; decompress it first: zcat %s | casemix %s -\n",
                     input.name().c_str(), shown.c_str(), command);
        return false;
    }
    if (reader.error() != 0) {
        std::fprintf(stderr, "casemix: cannot read %s: %s\n", input.name().c_str(), std::strerror(reader.error()));
        return false;
    }
    return true;
}

namespace {

// The requests of the options' input, read with the modes of a schema.
std::unique_ptr<RequestSource> requestSourceFor(const GroupOptions& options, LineReader& reader,
                                                const SchemaModes& modes, const std::string& mode) {
    const InputEncoding encoding = options.encoding == "latin1" ? InputEncoding::latin1 : InputEncoding::utf8;
    if (options.inputFormat != "csv") return std::make_unique<JsonLinesSource>(reader, encoding);
    CsvLayout layout;
    layout.mode = mode;
    layout.spellKeyColumn = options.spellKey;
    layout.spellIdColumn = options.spellId;
    layout.episodeIdColumn = options.episodeId;
    layout.delimiter = options.delimiter == "tab" ? '\t' : options.delimiter.front();
    layout.encoding = encoding;
    layout.items = modes.inputs(mode);
    layout.strict = options.strict;
    auto extract = std::make_unique<CsvExtractSource>(reader, std::move(layout), stderr);
    if (extract->start()) return extract;
    std::fprintf(stderr, "casemix: %s\n", extract->failureReason().c_str());
    return nullptr;
}

}  // namespace

std::unique_ptr<RequestSource> openRequestSource(const GroupOptions& options, const PluginLibrary& plugin,
                                                 LineReader& reader, SchemaModes& modes, std::string& mode) {
    modes.read(plugin);
    if (!options.mode.empty() && !resolveMode(modes, options.mode, mode)) return nullptr;
    return requestSourceFor(options, reader, modes, mode);
}

int runGroup(const GroupOptions& options) {
    if (!usageIsSound(options)) return kUsage;
    // Standard input is looked at before anything else opens a file, which
    // would take its number if it were closed.
    InputFile input;
    if (!input.open(options.input)) {
        std::fprintf(stderr, "casemix: %s\n", input.reason().c_str());
        return kUsage;
    }
    LineReader reader(input.fd(), static_cast<size_t>(options.maxLine));
    if (!inputReadable(options, input, reader, "group")) return kUsage;
    PluginLibrary plugin;
    if (!openPlugin(plugin, options.pluginPath)) return kFailure;
    // Grouping goes through a grouper of its own: it takes no lock per request.
    const std::unique_ptr<Grouper> grouper = openGrouper(plugin, tablesFolder(options.tables));
    if (grouper == nullptr) return kFailure;
    grouper->leaveOpenAtExit();

    SchemaModes modes;
    std::string mode;
    std::unique_ptr<RequestSource> extract;  // a CSV extract; JSON lines go to the threads in chunks
    modes.read(*grouper);
    if (!options.mode.empty() && !resolveMode(modes, options.mode, mode)) return kUsage;
    const InputEncoding encoding = options.encoding == "latin1" ? InputEncoding::latin1 : InputEncoding::utf8;
    if (options.inputFormat == "csv" && !(extract = requestSourceFor(options, reader, modes, mode))) return kUsage;

    std::unique_ptr<ResponseFormatter> formatter;
    if (options.outputFormat == "csv") {
        const std::string keyColumn = options.inputFormat == "csv" ? options.spellKey : "Line";
        formatter = std::make_unique<CsvResultFormatter>(keyColumn, modes.outputs(mode));
    } else {
        formatter = std::make_unique<JsonLinesFormatter>();
    }

    BatchSettings settings;
    settings.jobs = options.jobs != 0 ? options.jobs : defaultJobs();
    settings.maxResponse = options.maxResponse;
    settings.answerAsItComes = options.lineBuffered || (input.interactive() && !options.noLineBuffered);
    std::optional<RunRecorder> recorder;
    if (!options.reportFile.empty()) {
        recorder.emplace(settings.jobs, options.inputFormat == "csv" ? mode : "");
        settings.observe = [&](unsigned job, const GroupingWork& work, std::string_view response) { recorder->record(job, work, response); };
    }
    const auto started = std::chrono::steady_clock::now();
    BatchProgress progressFigures;
    // A quiet run without a summary file shows no summary: its responses need not be read for one.
    GroupingSummary summary(!options.quiet || !options.summaryFile.empty());
    ProgressLine progress(progressFigures, input.size(), stderr, !options.quiet);
    const BatchGrouper batch(*grouper, *formatter, settings);
    BatchOutcome outcome;
    if (extract != nullptr) {
        outcome = batch.run(*extract, stdout, stderr, summary, progressFigures);
    } else {
        // The JSON lines go to the grouping threads in chunks, beginning
        // with the bytes read to recognise the input.
        const JsonLinesInput lines{input.fd(), reader.unread(), reader.atEnd(), input.size(), encoding, options.maxLine};
        outcome = batch.run(lines, stdout, stderr, summary, progressFigures);
    }
    progress.stop();

    if (!options.quiet) {
        summary.writeText(stderr);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::fprintf(stderr, "%u jobs, %.2f s, %.0f records/s, peak memory %.1f MiB\n", settings.jobs, seconds,
                     seconds > 0 ? static_cast<double>(summary.records()) / seconds : 0.0, peakMemoryMiB());
    }
    const bool summarized = options.summaryFile.empty() || writeSummaryFile(options.summaryFile, summary);
    if (!outcome.ranThrough()) {
        std::fprintf(stderr, "casemix: %s\n", outcome.failure.c_str());
        return kFailure;
    }
    if (!outcome.inputFailure.empty()) {
        std::fprintf(stderr, "casemix: %s\n", outcome.inputFailure.c_str());
        return kFailure;
    }
    if (!summarized) return kFailure;
    if (recorder && !writeRunReport(options.reportFile, *recorder, options.input, tablesFolder(options.tables))) return kFailure;
    return summary.rejected() > 0 || summary.faults() > 0 ? kInputRejected : kSuccess;
}

}  // namespace casemix::cli
