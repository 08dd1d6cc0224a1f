#include "cli/ExplainCommand.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "cli/CsvExtractSource.h"
#include "cli/ExitCode.h"
#include "cli/ExplanationText.h"
#include "cli/InputFile.h"
#include "cli/JsonLinesSource.h"
#include "cli/LineReader.h"
#include "cli/ModeOutputs.h"
#include "cli/PreparedPlugin.h"

namespace casemix::cli {
namespace {

// The longest request line read, as for grouping.
constexpr size_t kLongestLine = size_t{16} << 20;

bool complain(const char* text) {
    std::fprintf(stderr, "casemix explain: %s\nRun with --help for more information.\n", text);
    return false;
}

bool usageIsSound(const ExplainOptions& options) {
    const bool csvIn = options.inputFormat == "csv";
    if (csvIn && options.spellKey.empty()) return complain("--input-format csv needs --spell-key COLUMN");
    if (csvIn && options.mode.empty()) return complain("--input-format csv needs --mode MODE");
    if (!csvIn && !options.spellId.empty()) return complain("--spell-id picks a spell of a CSV extract");
    return true;
}

}  // namespace

int runExplain(const ExplainOptions& options) {
    if (!usageIsSound(options)) return kUsage;
    InputFile input;
    if (!input.open(options.input)) {
        std::fprintf(stderr, "casemix: %s\n", input.reason().c_str());
        return kUsage;
    }
    LineReader reader(input.fd(), kLongestLine);

    PluginLibrary plugin;
    if (!openPlugin(plugin, options.pluginPath)) return kFailure;
    const TablesChoice tables = chooseTablesFolder(options.tables, plugin.path());
    if (tables.folder.empty()) {
        std::fprintf(stderr, "casemix: %s\n", tables.failure.c_str());
        return kFailure;
    }
    const std::string& folder = tables.folder;
    OpenStatus status;
    const std::unique_ptr<Grouper> grouper = Grouper::open(plugin.api(), folder, status);
    if (grouper) grouper->leaveOpenAtExit();
    if (!grouper) {
        std::fprintf(stderr, "casemix: the tables in %s could not be opened: %s\n", folder.c_str(),
                     status.reason.c_str());
        return kFailure;
    }

    std::unique_ptr<RequestSource> source;
    if (options.inputFormat == "csv") {
        // The extract's columns are the mode's fields of the schema.
        if (!preparePlugin(plugin, folder)) return kFailure;
        SchemaModes modes;
        modes.read(plugin);
        CsvLayout layout;
        layout.mode = modes.find(options.mode);
        if (layout.mode.empty()) {
            std::fprintf(stderr, "casemix explain: unknown mode %s\n", options.mode.c_str());
            return kUsage;
        }
        layout.spellKeyColumn = options.spellKey;
        layout.spellIdColumn = options.spellIdColumn;
        layout.episodeIdColumn = options.episodeId;
        layout.items = modes.inputs(layout.mode);
        auto extract = std::make_unique<CsvExtractSource>(reader, std::move(layout), stderr);
        if (!extract->start()) {
            std::fprintf(stderr, "casemix: %s\n", extract->failureReason().c_str());
            return kUsage;
        }
        source = std::move(extract);
    } else {
        source = std::make_unique<JsonLinesSource>(reader, InputEncoding::utf8);
    }

    GroupingWork work;
    bool found = options.spellId.empty();
    bool first = true;
    while (source->next(work)) {
        if (!options.spellId.empty() && work.key != options.spellId) continue;
        found = true;
        int32_t code = CASEMIX_OK;
        const std::string document = grouper->explain(work.request, &code);
        if (code != CASEMIX_OK) {
            std::fprintf(stderr, "casemix: request %s could not be explained (code %d)\n", work.key.c_str(), code);
            return kFailure;
        }
        if (options.json) {
            std::fwrite(document.data(), 1, document.size(), stdout);
            std::fputc('\n', stdout);
        } else {
            if (!first) std::fputc('\n', stdout);
            const std::string text = explanationText(document);
            std::fwrite(text.data(), 1, text.size(), stdout);
        }
        first = false;
    }
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "casemix: writing the explanations failed: %s\n", std::strerror(errno));
        return kFailure;
    }
    if (!found) {
        std::fprintf(stderr, "casemix: no spell has the key %s\n", options.spellId.c_str());
        return kInputRejected;
    }
    return source->rejected() > 0 ? kInputRejected : kSuccess;
}

}  // namespace casemix::cli
