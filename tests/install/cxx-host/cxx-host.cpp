// A third-party host in C++, built with find_package(casemix CONFIG): it
// prepares the tables folder it is given through the plug-in's entry points,
// groups one emergency attendance and checks the response.
#include <casemix/plugin.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: cxx-host TABLES_DIR/\n");
        return 2;
    }
    std::string folder = argv[1];
    if (folder.back() != '/') folder += '/';
    if (!CS_Prepare(folder.c_str())) {
        std::fprintf(stderr, "cxx-host: cannot prepare %s: %s\n", folder.c_str(), CS_LastPrepareError());
        return 1;
    }
    const std::string request =
        R"({"Group":"EM","Spell":{"Id":"em-pair","Episodes":[{"Id":"1","Age":"30","AEPatGroup":"80","Invest":["01"],"Treat":["03"]}]}})";
    const std::string expected = R"({"Success":true,"Id":"em-pair","Episodes":[{"Id":"1","Success":true,"HRG":"VB05Z"}]})";
    std::vector<char> buffer(4096);
    const uint32_t result = CS_Process(0, request.c_str(), buffer.data(), uint32_t(buffer.size()));
    const std::string response = result > 0 && result <= buffer.size() ? std::string(buffer.data(), result - 1) : "";
    std::printf("cxx-host %s: %s\n", CS_PluginName(), response.c_str());
    return response == expected ? 0 : 1;
}
