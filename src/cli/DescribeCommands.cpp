#include "cli/DescribeCommands.h"

#include <cstdio>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "cli/ExitCode.h"
#include "cli/PreparedPlugin.h"
#include "cli/ResponseBuffer.h"

namespace casemix::cli {

namespace {

// The modes are those of the schema document, which lists only the modes
// registered by a preparation; a failed one leaves the list short.
void printModes(const PluginLibrary& plugin) {
    ResponseBuffer buffer;
    const std::string_view text = buffer.schema(plugin).text;
    rapidjson::Document schema;
    schema.Parse(text.data(), text.size());
    std::printf("modes:\n");
    if (schema.HasParseError() || !schema.IsObject()) return;
    const auto spell = schema.FindMember("SpellEpisode");
    if (spell == schema.MemberEnd() || !spell->value.IsObject()) return;
    const auto modes = spell->value.FindMember("Modes");
    if (modes == spell->value.MemberEnd() || !modes->value.IsArray()) return;
    for (const auto& mode : modes->value.GetArray()) {
        if (!mode.IsObject()) continue;
        const auto name = mode.FindMember("Name");
        const auto description = mode.FindMember("Description");
        const bool named = name != mode.MemberEnd() && name->value.IsString();
        const bool described = description != mode.MemberEnd() && description->value.IsString();
        std::printf("  %-4s %s\n", named ? name->value.GetString() : "?", described ? description->value.GetString() : "");
    }
}

}  // namespace

int runInfo(const DescribeOptions& options) {
    PluginLibrary plugin;
    if (!openPlugin(plugin, options.pluginPath)) return kFailure;
    const InfoRecord info = plugin.info();
    std::printf("name: %s\nkind: %s\nversion: %d.%d\nprotocol: %s\ndescription: %s\nlibrary: %s\n",
                info.pluginName, info.pluginKind, info.versionMajor, info.versionMinor, info.protocolFormat,
                info.description, plugin.path().c_str());
    const bool prepared = preparePlugin(plugin, tablesFolder(options.tables));
    printModes(plugin);
    return prepared ? kSuccess : kFailure;
}

int runSchema(const DescribeOptions& options) {
    PluginLibrary plugin;
    if (!openPlugin(plugin, options.pluginPath)) return kFailure;
    // Without tables the document is the library's before any preparation:
    // its format, and the modes only once tables have prepared them.
    const TablesChoice tables = chooseTablesFolder(options.tables, plugin.path());
    if (tables.folder.empty())
        std::fprintf(stderr, "casemix: %s; the schema lists no modes until tables are prepared\n", tables.failure.c_str());
    else if (!preparePlugin(plugin, tables.folder))
        return kFailure;
    ResponseBuffer buffer;
    const std::string_view text = buffer.schema(plugin).text;
    if (!options.pretty) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        return kSuccess;
    }
    rapidjson::Document schema;
    schema.Parse(text.data(), text.size());
    if (schema.HasParseError()) {
        std::fprintf(stderr, "casemix: the plug-in's schema document is not valid JSON\n");
        return kFailure;
    }
    rapidjson::StringBuffer pretty;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(pretty);
    writer.SetIndent(' ', 2);
    schema.Accept(writer);
    std::fwrite(pretty.GetString(), 1, pretty.GetSize(), stdout);
    std::fputc('\n', stdout);
    return kSuccess;
}

}  // namespace casemix::cli
