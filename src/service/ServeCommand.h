#pragma once
// casemix serve: the HTTP service. Runs until SIGTERM or SIGINT (then exits
// 0 once the requests being answered are done); SIGHUP reopens the table
// sets.

#include <string>
#include <vector>

namespace casemix::service {

struct ServeOptions {
    std::string pluginPath;
    std::string listen = "127.0.0.1:8080";  // ADDR:PORT, [IPv6]:PORT; port 0 for a free one
    std::vector<std::string> tables;        // NAME=DIR or DIR; none: the configured tables, named default
    unsigned jobs = 0;                      // grouping threads; 0: one per core
    size_t maxBody = 1 << 20;
    size_t maxConnections = 64;
    std::string tokenFile;
};

// An ADDR:PORT argument taken apart.
struct ListenAddress {
    std::string host;
    int port = 0;
    // False with reason for an argument without a port, or with a port
    // that is not a number from 0 to 65535.
    static bool parse(const std::string& text, ListenAddress& address, std::string& reason);
    std::string url() const;
};

int runServe(const ServeOptions& options);

}  // namespace casemix::service
