#pragma once
// Runs the casemix command as a user would, with the given standard input,
// and collects its exit status and both output streams.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace casemix::testing {

struct CommandResult {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string readWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline void writeWholeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// arguments is a shell word list, e.g. "group --tables 'a b'"; environment
// is put before the command, e.g. "env -u NAME" or "NAME=value".
inline CommandResult runCasemix(const std::string& arguments, const std::string& input = "",
                                const std::string& environment = "",
                                const std::string& executable = CASEMIX_EXECUTABLE) {
    const std::string folder = ::testing::TempDir();
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The process id keeps runs of the same test in other checkouts apart.
    std::string stem = folder + "casemix_cli_" + std::to_string(::getpid()) + "_" + name;
    for (char& c : stem)
        if (c == '/' && &c > stem.data() + folder.size()) c = '_';
    writeWholeFile(stem + ".in", input);
    const std::string command = environment + " '" + executable + "' " + arguments + " < '" + stem + ".in' > '" +
                                stem + ".out' 2> '" + stem + ".err'";
    const int raw = std::system(command.c_str());
    CommandResult result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = readWholeFile(stem + ".out");
    result.err = readWholeFile(stem + ".err");
    return result;
}

}  // namespace casemix::testing
