// casemix: the host of the casemix plug-in. It loads libcasemix.so as any
// third-party host would and groups requests with it; the tables commands
// maintain the reference data the plug-in reads.

#include <CLI/CLI.hpp>

#include "cli/CompareCommand.h"
#include "cli/DescribeCommands.h"
#include "cli/ExitCode.h"
#include "cli/ExplainCommand.h"
#include "cli/GroupCommand.h"
#include "cli/ReportCommand.h"
#include "cli/ResponseBuffer.h"
#include "cli/TablesCommand.h"
#include "cli/TablesDiffCommand.h"
#include "cli/VersionCommand.h"
#include "service/ServeCommand.h"

using namespace casemix::cli;

int main(int argc, char** argv) {
    CLI::App app{"casemix: groups NHS patient activity with the casemix plug-in"};
    app.require_subcommand(1);
    app.fallthrough();  // --plugin may also follow the command
    std::string pluginPath;
    app.add_option("--plugin", pluginPath, "the plug-in library (default: libcasemix.so beside this program, else the installed libcasemix.so.1)");
    app.set_version_flag("--version", programVersionLine(), "print the version and exit");

    DescribeOptions describe;
    CLI::App* info = app.add_subcommand("info", "name, version, protocol, description and modes of the plug-in");
    info->add_option("--tables", describe.tables, "folder of the enciphered tables (default: $CASEMIX_TABLES, the tables setting, the demo tables)");
    CLI::App* schema = app.add_subcommand("schema", "the schema document: each mode's request and response fields");
    schema->add_option("--tables", describe.tables, "folder of the enciphered tables (default: $CASEMIX_TABLES, the tables setting, the demo tables)");
    schema->add_flag("--pretty", describe.pretty, "indent the document");

    // The input options casemix group and casemix compare share.
    const auto addInputOptions = [](CLI::App* command, GroupOptions& options) {
        command->add_option("input", options.input, "file of requests, or - for standard input")->capture_default_str();
        command->add_option("--jobs,-j", options.jobs, "grouping threads (default: one per core this process may use)")->check(CLI::Range(1u, 1024u));
        command->add_option("--input-format", options.inputFormat, "jsonl: one JSON request a line; csv: an extract, one row per episode")
            ->check(CLI::IsMember({"jsonl", "csv"}))->capture_default_str();
        command->add_option("--mode", options.mode, "the mode of a CSV extract, or of the CSV output columns (APC, ACC, ...)");
        command->add_option("--spell-key", options.spellKey, "CSV input: consecutive rows with the same value in this column form one spell");
        command->add_option("--spell-id", options.spellId, "CSV input: the column of the spell's Id (default: the spell key)");
        command->add_option("--episode-id", options.episodeId, "CSV input: the column of each episode's Id")->capture_default_str();
        command->add_option("--delimiter", options.delimiter, "CSV input: the cell separator, one character or tab")->capture_default_str();
        command->add_flag("--strict", options.strict, "CSV input: a header column that is no item of the mode is an error");
        command->add_option("--encoding", options.encoding, "the input's encoding: utf8 (a line that is not is reported) or latin1")
            ->check(CLI::IsMember({"utf8", "latin1"}))->capture_default_str();
        command->add_option("--max-line", options.maxLine, "bytes of one input line; a longer line is answered {} and reported")
            ->check(CLI::Range(uint64_t{1}, uint64_t{1} << 40))->capture_default_str();
        command->add_option("--max-response", options.maxResponse, "bytes of one response; a longer one is answered {} and reported")
            ->check(CLI::Range(uint64_t{256}, uint64_t{ResponseBuffer::kLargestLimit}))->capture_default_str();
    };
    GroupOptions group;
    CLI::App* groupCommand = app.add_subcommand("group", "group requests: one JSON request a line in, one response a line out");
    addInputOptions(groupCommand, group);
    groupCommand->add_option("--tables", group.tables, "folder of the enciphered tables (default: $CASEMIX_TABLES, the tables setting, the demo tables)");
    groupCommand->add_option("--output-format", group.outputFormat, "jsonl: the responses; csv: one row per episode")
        ->check(CLI::IsMember({"jsonl", "csv"}))->capture_default_str();
    groupCommand->add_flag("--quiet,-q", group.quiet, "no progress line and no summary on stderr");
    groupCommand->add_option("--summary", group.summaryFile, "write the summary as JSON to this file");
    groupCommand->add_flag("--line-buffered", group.lineBuffered,
                           "write and flush each response as soon as it is grouped (the default when the input is a pipe or terminal)");
    groupCommand->add_flag("--no-line-buffered", group.noLineBuffered, "write responses in large blocks, also to a pipe");
    groupCommand->add_option("--report", group.reportFile, "write the run's report page (HTML) to this file");

    CompareOptions compare;
    CLI::App* compareCommand = app.add_subcommand("compare", "group the same input with two table sets and report what changed");
    compareCommand->add_option("--tables", compare.tables, "the old tables folder, then (given again) the new")->required()->expected(1)->allow_extra_args(false)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    addInputOptions(compareCommand, compare.grouping);
    compareCommand->add_flag("--quiet,-q", compare.grouping.quiet, "no progress line and no timing on stderr");
    compareCommand->add_option("--changes", compare.changesFile, "write each changed record, both responses side by side, as JSON lines");
    compareCommand->add_option("--summary", compare.summaryFile, "write the summary as JSON to this file");
    compareCommand->add_option("--report", compare.reportFile, "write the comparison's report page (HTML) to this file");

    ReportOptions reportOptions;
    CLI::App* report = app.add_subcommand("report", "the report page (one HTML file) of the responses of a grouping run");
    report->add_option("RESPONSES", reportOptions.responses, "JSON lines of responses, or - for standard input")->capture_default_str();
    report->add_option("-o,--output", reportOptions.output, "the page (default: RESPONSES with .html)");
    report->add_option("--requests", reportOptions.requests, "the requests, a line each in the order of the responses: gives each its mode");
    report->add_option("--mode", reportOptions.mode, "the mode of every response, when there are no requests")->excludes("--requests");
    report->add_option("--tables", reportOptions.tables, "folder of the tables used, for their fingerprint");

    ExplainOptions explain;
    CLI::App* explainCommand = app.add_subcommand("explain", "why each request got its HRG: every step with the table rows that decided it");
    explainCommand->add_option("--tables", explain.tables, "folder of the enciphered tables (default: the demo tables)");
    explainCommand->add_option("input", explain.input, "file of requests, or - for standard input")->capture_default_str();
    explainCommand->add_flag("--json", explain.json, "the JSON document of each request, one a line");
    explainCommand->add_option("--input-format", explain.inputFormat, "jsonl: one JSON request a line; csv: an extract, one row per episode")
        ->check(CLI::IsMember({"jsonl", "csv"}))->capture_default_str();
    explainCommand->add_option("--mode", explain.mode, "the mode of a CSV extract (APC, ACC, ...)");
    explainCommand->add_option("--spell-key", explain.spellKey, "CSV input: consecutive rows with the same value in this column form one spell");
    explainCommand->add_option("--spell-id", explain.spellId, "CSV input: explain only the spell whose spell key has this value");
    explainCommand->add_option("--spell-id-column", explain.spellIdColumn, "CSV input: the column of the spell's Id (default: the spell key)");
    explainCommand->add_option("--episode-id", explain.episodeId, "CSV input: the column of each episode's Id")->capture_default_str();

    casemix::service::ServeOptions serve;
    CLI::App* serveCommand = app.add_subcommand("serve", "an HTTP service that groups requests with one or more table sets");
    serveCommand->add_option("--listen", serve.listen, "ADDR:PORT to listen on; port 0 takes a free one")
        ->envname("CASEMIX_LISTEN")->capture_default_str();
    serveCommand->add_option("--tables", serve.tables,
                             "NAME=DIR, once per table set, the first the default; a plain DIR is named default "
                             "(default: $CASEMIX_TABLES, the tables setting, the demo tables)")->allow_extra_args(false);
    serveCommand->add_option("--jobs,-j", serve.jobs, "grouping threads for JSON lines bodies (default: one per core)")
        ->check(CLI::Range(1u, 1024u));
    serveCommand->add_option("--max-body", serve.maxBody, "longest body of a JSON request, and longest line of a JSON lines body, in bytes")
        ->check(CLI::Range(size_t{256}, size_t{1} << 32))->capture_default_str();
    serveCommand->add_option("--max-connections", serve.maxConnections, "connections served at once; more are answered 503")
        ->check(CLI::Range(size_t{1}, size_t{4096}))->capture_default_str();
    serveCommand->add_option("--token-file", serve.tokenFile,
                             "require Authorization: Bearer <the file's token> on every request but /healthz")
        ->envname("CASEMIX_TOKEN_FILE");

    CLI::App* tables = app.add_subcommand("tables", "maintain the reference tables");
    tables->require_subcommand(1);
    std::string fromFolder, toFolder;
    CLI::App* encipher = tables->add_subcommand("encipher", "encipher the seven plain CSV tables of SRC_DIR into OUT_DIR");
    encipher->add_option("SRC_DIR", fromFolder, "folder of the plain CSV tables")->required();
    encipher->add_option("OUT_DIR", toFolder, "folder for the .csv.enc files")->required();
    CLI::App* decipher = tables->add_subcommand("decipher", "decipher the seven tables of IN_DIR into plain CSV in OUT_DIR");
    decipher->add_option("IN_DIR", fromFolder, "folder of the .csv.enc files")->required();
    decipher->add_option("OUT_DIR", toFolder, "folder for the plain CSV tables")->required();
    CLI::App* check = tables->add_subcommand("check", "load a folder of enciphered tables and report each table and mode");
    check->add_option("DIR", fromFolder, "folder of the .csv.enc files")->required();
    CLI::App* seal = tables->add_subcommand("seal", "write manifest.json for a set of enciphered tables delivered without one");
    seal->add_option("DIR", fromFolder, "folder of the .csv.enc files")->required();
    int32_t scale = 1;
    uint32_t seed = 1;
    bool plain = false;
    CLI::App* synth = tables->add_subcommand("synth", "write a synthetic table set of realistic size, enciphered");
    synth->add_flag("--plain", plain, "write plain CSV files instead");
    synth->add_option("--scale", scale, "size factor; 1 is about the size of a delivered set")->required()->check(CLI::Range(1, 64));
    synth->add_option("--seed", seed, "seed of the generator; the same seed gives the same tables")->capture_default_str();
    synth->add_option("OUT_DIR", toFolder, "folder for the tables")->required();
    SynthRequests synthRequests;
    CLI::Option* requestsFile = synth->add_option("--requests", synthRequests.file, "also write requests that group on the set to this file, one a line");
    synth->add_option("--requests-mode", synthRequests.mode, "the mode of the requests, or all: each mode in turn")
        ->check(CLI::IsMember({"all", "APC", "ACC", "PCC", "NCC", "NAC", "EM", "NRD"}))->capture_default_str()->needs(requestsFile);
    synth->add_option("--requests-count", synthRequests.count, "requests of each mode")->capture_default_str()->needs(requestsFile);
    synth->add_option("--requests-episodes", synthRequests.episodes,
                      "episodes of each spell or days of each stay (default: 1 to 5 at random)")->needs(requestsFile);
    CLI::App* version = app.add_subcommand("version", "the versions of the program and the library, its settings files and tables");

    TablesDiffOptions tablesDiff;
    bool diffJson = false, diffCsv = false;
    CLI::App* diff = tables->add_subcommand("diff", "the differences between two enciphered table sets, table by table");
    diff->add_option("OLD_DIR", tablesDiff.oldFolder, "folder of the old .csv.enc files")->required();
    diff->add_option("NEW_DIR", tablesDiff.newFolder, "folder of the new .csv.enc files")->required();
    diff->add_flag("--json", diffJson, "one JSON document instead of text")->excludes(diff->add_flag("--csv", diffCsv, "CSV rows instead of text"));

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int status = app.exit(error);
        return status == 0 ? kSuccess : kUsage;
    }
    describe.pluginPath = pluginPath;
    group.pluginPath = pluginPath;
    explain.pluginPath = pluginPath;
    serve.pluginPath = pluginPath;
    if (*version) return runVersion(pluginPath);
    compare.grouping.pluginPath = pluginPath;
    if (*info) return runInfo(describe);
    if (*schema) return runSchema(describe);
    if (*groupCommand) return runGroup(group);
    if (*serveCommand) return casemix::service::runServe(serve);
    if (*report) return runReport(reportOptions);
    if (*compareCommand) return runCompare(compare);
    if (*explainCommand) return runExplain(explain);
    if (*encipher) return runTablesEncipher(fromFolder, toFolder, pluginPath);
    if (*decipher) return runTablesDecipher(fromFolder, toFolder);
    if (*check) return runTablesCheck(fromFolder, pluginPath);
    if (*seal) return runTablesSeal(fromFolder, pluginPath);
    if (*diff) {
        tablesDiff.format = diffJson ? "json" : diffCsv ? "csv" : "text";
        return runTablesDiff(tablesDiff);
    }
    if (*synth) return runTablesSynth(scale, seed, plain, toFolder, synthRequests);
    return kUsage;
}
