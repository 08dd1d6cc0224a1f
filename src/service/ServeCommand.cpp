#include "service/ServeCommand.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <optional>
#include <set>
#include <thread>

#include "cli/ExitCode.h"
#include "cli/PluginLibrary.h"
#include "cli/PreparedPlugin.h"
#include "service/AccessToken.h"
#include "service/HttpService.h"
#include "service/TableSets.h"

namespace casemix::service {

namespace {

constexpr std::chrono::seconds kDrainTimeout{30};

int usage(const std::string& text) {
    std::fprintf(stderr, "casemix serve: %s\nRun with --help for more information.\n", text.c_str());
    return cli::kUsage;
}

bool tableSpecs(const ServeOptions& options, std::vector<TableSetSpec>& specs, std::string& reason) {
    std::set<std::string> names;
    for (const std::string& argument : options.tables) {
        std::optional<TableSetSpec> spec = TableSetSpec::parse(argument, reason);
        if (!spec) return false;
        if (!names.insert(spec->name).second) {
            reason = "two table sets are named " + spec->name + "; give each --tables NAME=DIR a name of its own";
            return false;
        }
        specs.push_back(std::move(*spec));
    }
    return true;
}

// The signals the service acts on are taken by one thread with sigwait;
// every other thread has them blocked, from here on.
sigset_t blockServiceSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGHUP);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    ::signal(SIGPIPE, SIG_IGN);  // a client gone is a failed write, not the end
    return signals;
}

void logLoads(HttpService& service, const TableSets& sets, const std::vector<LoadReport>& reports) {
    for (size_t i = 0; i < reports.size(); ++i) {
        const TableSet& set = *sets.all()[i];
        if (reports[i].succeeded) {
            service.log("table set " + set.name() + " open from " + set.folder() + ", fingerprint " + reports[i].fingerprint);
        } else {
            service.log("table set " + set.name() + " did not open from " + set.folder() + ": " + reports[i].reason);
        }
    }
}

}  // namespace

bool ListenAddress::parse(const std::string& text, ListenAddress& address, std::string& reason) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        reason = "--listen " + text + " is not ADDR:PORT (for instance 127.0.0.1:8080, [::1]:8080)";
        return false;
    }
    std::string host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    const std::string port = text.substr(colon + 1);
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(port) > 65535 || host.empty()) {
        reason = "--listen " + text + " needs an address and a port from 0 to 65535 (0: a free one)";
        return false;
    }
    address.host = host;
    address.port = std::stoi(port);
    return true;
}

std::string ListenAddress::url() const {
    const bool v6 = host.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

int runServe(const ServeOptions& options) {
    ListenAddress address;
    std::string reason;
    if (!ListenAddress::parse(options.listen, address, reason)) return usage(reason);
    std::vector<TableSetSpec> specs;
    if (!tableSpecs(options, specs, reason)) return usage(reason);
    std::optional<AccessToken> token;
    if (!options.tokenFile.empty()) {
        token = AccessToken::load(options.tokenFile, reason);
        if (!token) {
            std::fprintf(stderr, "casemix serve: %s\n", reason.c_str());
            return cli::kFailure;
        }
    }

    const sigset_t signals = blockServiceSignals();
    cli::PluginLibrary plugin;
    if (!cli::openPlugin(plugin, options.pluginPath)) return cli::kFailure;
    if (specs.empty()) {
        // No --tables: the configured tables, as every other command takes them.
        const cli::TablesChoice choice = cli::chooseTablesFolder("", plugin.path());
        if (choice.folder.empty()) {
            std::fprintf(stderr, "casemix serve: no tables folder: %s\n", choice.failure.c_str());
            return cli::kFailure;
        }
        specs.push_back({"default", choice.folder});
    }

    ServiceSettings settings;
    settings.maxBody = options.maxBody;
    settings.maxConnections = options.maxConnections;
    settings.jobs = options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
    TableSets sets(plugin.api(), specs);
    HttpService service(sets, token ? &*token : nullptr, settings, stderr);
    address.port = service.bind(address.host, address.port);
    if (address.port < 0) {
        std::fprintf(stderr, "casemix serve: cannot listen on %s\n", options.listen.c_str());
        return cli::kFailure;
    }
    // The one line on stdout, for whoever started the service on port 0.
    std::printf("casemix serve: listening on %s\n", address.url().c_str());
    std::fflush(stdout);
    service.log("listening on " + address.url() + " with " + std::to_string(settings.jobs) + " grouping jobs, " +
                std::to_string(settings.maxConnections) + " connections at most" +
                (token ? ", token required" : ", no token"));

    std::atomic<bool> stopped{false};
    bool served = false;
    std::thread server([&] {
        served = service.serve();
        stopped = true;
    });
    logLoads(service, sets, sets.loadAll());

    const timespec tick{0, 200 * 1000 * 1000};
    while (!stopped) {
        const int signal = sigtimedwait(&signals, nullptr, &tick);
        if (signal == SIGHUP) {
            service.reload("SIGHUP");
        } else if (signal == SIGTERM || signal == SIGINT) {
            service.log(std::string("shutting down on ") + (signal == SIGTERM ? "SIGTERM" : "SIGINT") +
                        ": no new connections; finishing the requests in flight");
            service.shutdown(kDrainTimeout);
            break;
        }
    }
    server.join();
    service.log(served ? "stopped" : "the server stopped by itself");
    return served ? cli::kSuccess : cli::kFailure;
}

}  // namespace casemix::service
