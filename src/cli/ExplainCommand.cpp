#include "cli/ExplainCommand.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "cli/CsvExtractSource.h"
#include "cli/ExitCode.h"
#include "cli/ExplanationText.h"
#include "cli/JsonLinesSource.h"
#include "cli/PreparedPlugin.h"

namespace casemix::cli {
namespace {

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
    FILE* input = options.input == "-" ? stdin : std::fopen(options.input.c_str(), "rb");
    if (input == nullptr) {
        std::fprintf(stderr, "casemix: cannot open %s: %s\n", options.input.c_str(), std::strerror(errno));
        return kUsage;
    }
    const std::unique_ptr<FILE, int (*)(FILE*)> owned(options.input == "-" ? nullptr : input, &std::fclose);

    PluginLibrary plugin;
    if (!openPlugin(plugin, options.pluginPath)) return kFailure;
    OpenStatus status;
    const std::string folder = tablesFolder(options.tables);
    const std::unique_ptr<Grouper> grouper = Grouper::open(plugin.api(), folder, status);
    if (!grouper) {
        std::fprintf(stderr, "casemix: the tables in %s could not be opened: %s\n", folder.c_str(),
                     status.reason.c_str());
        return kFailure;
    }

    std::unique_ptr<RequestSource> source;
    if (options.inputFormat == "csv") {
        auto extract = std::make_unique<CsvExtractSource>(
            input, CsvLayout{options.mode, options.spellKey, options.spellIdColumn, options.episodeId}, stderr);
        if (!extract->start()) {
            std::fprintf(stderr, "casemix: %s\n", extract->failureReason().c_str());
            return kUsage;
        }
        source = std::move(extract);
    } else {
        source = std::make_unique<JsonLinesSource>(input);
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
