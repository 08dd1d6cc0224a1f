// The flat entry surface: descriptive entry points, the one processor, and
// the C entry points reaching it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "casemix/plugin.h"
#include "plugin/Processor.h"

namespace casemix {
namespace {

TEST(EntryPoints, DescribeThePlugin) {
    struct Text {
        const char* name;
        const char* (*entry)();
        const char* expected;
    };
    for (const Text& t : {Text{"CS_PluginName", CS_PluginName, "QX_2021"},
                          Text{"CS_ProtocolFormat", CS_ProtocolFormat, "JSON"},
                          Text{"CS_Description", CS_Description, "Tarvelle 2020-21"}}) {
        EXPECT_STREQ(t.entry(), t.expected) << t.name;
        EXPECT_EQ(t.entry(), t.entry()) << t.name << " returns the same constant every time";
    }
    EXPECT_EQ(GetVersion(), 11);
    EXPECT_EQ(CS_VersionMjr(), 1);
    EXPECT_EQ(CS_VersionMnr(), 0);

    InfoRecord record{};
    EXPECT_EQ(Info(&record), &record);
    EXPECT_EQ(record.versionMajor, 1);
    EXPECT_EQ(record.versionMinor, 0);
    EXPECT_STREQ(record.pluginName, "QX_2021");
    EXPECT_STREQ(record.pluginKind, "Processor");
    EXPECT_STREQ(record.protocolFormat, "JSON");
    EXPECT_STREQ(record.description, "Tarvelle 2020-21");
    EXPECT_EQ(Info(nullptr), nullptr);
}

// Run in a process of its own, where nothing has built the processor yet.
TEST(EntryPoints, DescriptiveCallsDoNotBuildTheProcessor) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const bool builtAtStart = processorInstanceExists();
            InfoRecord record{};
            Info(&record);
            GetVersion();
            CS_PluginName();
            CS_ProtocolFormat();
            CS_Description();
            CS_VersionMjr();
            CS_VersionMnr();
            const bool builtByDescriptive = processorInstanceExists();
            GetPlugin();
            const bool builtByGetPlugin = processorInstanceExists();
            std::exit(!builtAtStart && !builtByDescriptive && builtByGetPlugin ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(EntryPoints, ReachTheOneProcessor) {
    IProcessor* plugin = GetPlugin();
    EXPECT_EQ(plugin, GetPlugin());
    EXPECT_EQ(plugin, static_cast<IProcessor*>(&processorInstance()));

    // Unprepared: every mode is unknown, through the entry point and the object alike.
    const char* request = R"({"Group":"APC","Spell":{"Episodes":[{"Id":"1"}]}})";
    std::vector<char> viaEntry(512), viaObject(512);
    const uint32_t count = CS_Process(12345, request, viaEntry.data(), 512);
    EXPECT_EQ(plugin->Process(0, request, viaObject.data(), 512), count);
    EXPECT_STREQ(viaEntry.data(), viaObject.data());
    EXPECT_NE(std::string(viaEntry.data()).find("Unknown grouping method"), std::string::npos);
    EXPECT_EQ(CS_Process(0, nullptr, viaEntry.data(), 256), 3u);
    EXPECT_EQ(CS_Process(0, request, viaEntry.data(), 255), 0u);

    std::vector<char> schema(512);
    EXPECT_GT(CS_GetSchema(schema.data(), 512), 0u);
    EXPECT_STREQ(schema.data(),
                 R"({"SchemaHeader":{"Format":"SpellEpisode","Version":"1.4"},"SpellEpisode":{"Modes":[]}})");
}

TEST(EntryPoints, FailedPreparationGivesItsReason) {
    unsetenv("CASEMIX_TABLE_PASSPHRASE");
    setenv("CASEMIX_TABLE_PASSPHRASE", "x", 1);
    EXPECT_FALSE(CS_Prepare("/nonexistent-casemix-folder/"));
    EXPECT_TRUE(std::string(CS_LastPrepareError()).starts_with("cannot open")) << CS_LastPrepareError();
    EXPECT_FALSE(CS_Prepare(nullptr));
    EXPECT_STREQ(CS_LastPrepareError(), "no table folder given");
    unsetenv("CASEMIX_TABLE_PASSPHRASE");
}

}  // namespace
}  // namespace casemix
