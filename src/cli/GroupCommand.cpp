#include "cli/GroupCommand.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/ExitCode.h"
#include "cli/PreparedPlugin.h"
#include "cli/ResponseBuffer.h"

namespace casemix::cli {

int runGroup(const GroupOptions& options) {
    const bool fromStdin = options.input == "-";
    FILE* input = fromStdin ? stdin : std::fopen(options.input.c_str(), "rb");
    if (input == nullptr) {
        std::fprintf(stderr, "casemix: cannot open %s: %s\n", options.input.c_str(), std::strerror(errno));
        return kUsage;
    }
    PluginLibrary plugin;
    const bool ready = openPlugin(plugin, options.pluginPath) && preparePlugin(plugin, tablesFolder(options.tables));
    if (!ready) {
        if (!fromStdin) std::fclose(input);
        return kFailure;
    }
    ResponseBuffer buffer;
    char* line = nullptr;
    size_t capacity = 0;
    ssize_t length;
    while ((length = getline(&line, &capacity, input)) >= 0) {
        if (length > 0 && line[length - 1] == '\n') line[length - 1] = '\0';
        const std::string_view response = buffer.group(plugin, line);
        std::fwrite(response.data(), 1, response.size(), stdout);
        std::fputc('\n', stdout);
    }
    std::free(line);
    if (!fromStdin) std::fclose(input);
    return std::fflush(stdout) == 0 ? kSuccess : kFailure;
}

}  // namespace casemix::cli
