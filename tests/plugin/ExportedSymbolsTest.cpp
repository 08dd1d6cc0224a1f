// The published library shows exactly the entry points, IProcessor and the
// grouper calls of casemix.h.

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

std::set<std::string> definedDynamicSymbols(const std::string& library) {
    std::set<std::string> names;
    const std::string command = "nm -D --defined-only -C '" + library + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return names;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        // "<address> <type> <name>"; demangled names hold spaces.
        const size_t first = text.find(' ');
        const size_t second = first == std::string::npos ? first : text.find(' ', first + 1);
        if (second == std::string::npos) continue;
        // The version node itself is an absolute symbol, not an entry point.
        if (text.compare(first + 1, second - first - 1, "A") == 0) continue;
        names.insert(text.substr(second + 1));
    }
    pclose(pipe);
    return names;
}

// "CS_Prepare@@CASEMIX_1" -> "CS_Prepare", for the names that carry a version.
std::set<std::string> withoutVersions(const std::set<std::string>& names, std::set<std::string>& unversioned) {
    std::set<std::string> plain;
    for (const std::string& name : names) {
        const size_t at = name.find("@@CASEMIX_1");
        if (at == std::string::npos || at + 11 != name.size()) unversioned.insert(name);
        plain.insert(name.substr(0, at));
    }
    return plain;
}

TEST(ExportedSymbols, AreTheEntryPointsIProcessorAndTheGrouperCalls) {
    const std::string library = std::string(CASEMIX_BINARY_DIR) + "/libcasemix.so";
    const std::set<std::string> expected = {
        "GetVersion",
        "GetPlugin",
        "Info",
        "CS_PluginName",
        "CS_ProtocolFormat",
        "CS_Description",
        "CS_VersionMjr",
        "CS_VersionMnr",
        "CS_GetSchema",
        "CS_Prepare",
        "CS_Process",
        "CS_LastPrepareError",
        "IProcessor::IProcessor()",
        "IProcessor::IProcessor(IProcessor const&)",
        "IProcessor::operator=(IProcessor const&)",
        "IProcessor::~IProcessor()",
        "vtable for IProcessor",
        "typeinfo for IProcessor",
        "typeinfo name for IProcessor",
        "casemix_status_clear",
        "casemix_free",
        "casemix_open",
        "casemix_close",
        "casemix_group",
        "casemix_group_alloc",
        "casemix_schema",
        "casemix_info",
        "casemix_fingerprint",
        "casemix_grouper_code",
        "casemix_version",
        "casemix_version_number",
        "casemix_explain",
    };
    std::set<std::string> unversioned;
    EXPECT_EQ(withoutVersions(definedDynamicSymbols(library), unversioned), expected);
    EXPECT_TRUE(unversioned.empty()) << "every name belongs to the version node CASEMIX_1; "
                                     << unversioned.size() << " do not, the first: " << *unversioned.begin();
}

}  // namespace
