// casemix: the host of the casemix plug-in. It loads libcasemix.so as any
// third-party host would and groups requests with it; the tables commands
// maintain the reference data the plug-in reads.

#include <CLI/CLI.hpp>

#include "cli/DescribeCommands.h"
#include "cli/ExitCode.h"
#include "cli/GroupCommand.h"
#include "cli/TablesCommand.h"
#include "service/ServeCommand.h"

using namespace casemix::cli;

int main(int argc, char** argv) {
    CLI::App app{"casemix: groups NHS patient activity with the casemix plug-in"};
    app.require_subcommand(1);
    app.fallthrough();  // --plugin may also follow the command
    std::string pluginPath;
    app.add_option("--plugin", pluginPath, "the plug-in library (default: libcasemix.so beside this program)");

    DescribeOptions describe;
    CLI::App* info = app.add_subcommand("info", "name, version, protocol, description and modes of the plug-in");
    info->add_option("--tables", describe.tables, "folder of the enciphered tables (default: the demo tables)");
    CLI::App* schema = app.add_subcommand("schema", "the schema document: each mode's request and response fields");
    schema->add_option("--tables", describe.tables, "folder of the enciphered tables (default: the demo tables)");
    schema->add_flag("--pretty", describe.pretty, "indent the document");

    GroupOptions group;
    CLI::App* groupCommand = app.add_subcommand("group", "group requests: one JSON request a line in, one response a line out");
    groupCommand->add_option("--tables", group.tables, "folder of the enciphered tables (default: the demo tables)");
    groupCommand->add_option("input", group.input, "file of requests, or - for standard input")->capture_default_str();
    groupCommand->add_option("--jobs,-j", group.jobs, "grouping threads (default: one per core)")->check(CLI::Range(1u, 1024u));
    groupCommand->add_option("--input-format", group.inputFormat, "jsonl: one JSON request a line; csv: an extract, one row per episode")
        ->check(CLI::IsMember({"jsonl", "csv"}))->capture_default_str();
    groupCommand->add_option("--output-format", group.outputFormat, "jsonl: the responses; csv: one row per episode")
        ->check(CLI::IsMember({"jsonl", "csv"}))->capture_default_str();
    groupCommand->add_option("--mode", group.mode, "the mode of a CSV extract, or of the CSV output columns (APC, ACC, ...)");
    groupCommand->add_option("--spell-key", group.spellKey, "CSV input: consecutive rows with the same value in this column form one spell");
    groupCommand->add_option("--spell-id", group.spellId, "CSV input: the column of the spell's Id (default: the spell key)");
    groupCommand->add_option("--episode-id", group.episodeId, "CSV input: the column of each episode's Id")->capture_default_str();
    groupCommand->add_flag("--quiet,-q", group.quiet, "no progress line and no summary on stderr");
    groupCommand->add_option("--summary", group.summaryFile, "write the summary as JSON to this file");

    casemix::service::ServeOptions serve;
    CLI::App* serveCommand = app.add_subcommand("serve", "an HTTP service that groups requests with one or more table sets");
    serveCommand->add_option("--listen", serve.listen, "ADDR:PORT to listen on; port 0 takes a free one")
        ->envname("CASEMIX_LISTEN")->capture_default_str();
    serveCommand->add_option("--tables", serve.tables,
                             "NAME=DIR, once per table set, the first the default; a plain DIR is named default "
                             "(default: the demo tables)")->allow_extra_args(false);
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
    int32_t scale = 1;
    uint32_t seed = 1;
    bool plain = false;
    CLI::App* synth = tables->add_subcommand("synth", "write a synthetic table set of realistic size, enciphered");
    synth->add_flag("--plain", plain, "write plain CSV files instead");
    synth->add_option("--scale", scale, "size factor; 1 is about the size of a delivered set")->required()->check(CLI::Range(1, 64));
    synth->add_option("--seed", seed, "seed of the generator; the same seed gives the same tables")->capture_default_str();
    synth->add_option("OUT_DIR", toFolder, "folder for the tables")->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int status = app.exit(error);
        return status == 0 ? kSuccess : kUsage;
    }
    describe.pluginPath = pluginPath;
    group.pluginPath = pluginPath;
    serve.pluginPath = pluginPath;
    if (*info) return runInfo(describe);
    if (*schema) return runSchema(describe);
    if (*groupCommand) return runGroup(group);
    if (*serveCommand) return casemix::service::runServe(serve);
    if (*encipher) return runTablesEncipher(fromFolder, toFolder);
    if (*decipher) return runTablesDecipher(fromFolder, toFolder);
    if (*check) return runTablesCheck(fromFolder, pluginPath);
    if (*synth) return runTablesSynth(scale, seed, plain, toFolder);
    return kUsage;
}
