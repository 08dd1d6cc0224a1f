#pragma once
// The HTTP side of casemix serve, on cpp-httplib: the endpoints, the checks
// every request passes before its handler runs (route, method, token,
// length, size, content type, table set), the access log and the metrics,
// the connection limit and the graceful shutdown.
//
// Threads: connections are served by a pool of --max-connections threads,
// one connection each; a single JSON request is grouped on its connection's
// thread, the lines of a JSON lines body on the grouping pool (--jobs).
// bind, serve and shutdown are called by the command; shutdown and reload
// may run on any thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "service/AccessToken.h"
#include "service/GroupingPool.h"
#include "service/ServiceMetrics.h"
#include "service/TableSets.h"

namespace casemix::service {

struct ServiceSettings {
    size_t maxBody = 1 << 20;  // a JSON request's body, or one line of a JSON lines body
    size_t maxConnections = 64;
    unsigned jobs = 1;
    std::chrono::seconds readTimeout{15};
    std::chrono::seconds writeTimeout{15};
    std::chrono::seconds keepAliveTimeout{5};
    size_t keepAliveRequests = 100000;  // requests on one connection before it is closed
};

class HttpService {
public:
    // token is null for a service without --token-file. The sets, the token
    // and log must outlive the service.
    HttpService(TableSets& sets, const AccessToken* token, ServiceSettings settings, FILE* log);
    ~HttpService();
    HttpService(const HttpService&) = delete;
    HttpService& operator=(const HttpService&) = delete;

    // Binds host:port (port 0: a free one); the port bound, or -1.
    int bind(const std::string& host, int port);
    // Serves until shutdown(); false when the server stopped by itself.
    bool serve();
    // Stops accepting connections and answers 503 to new requests on open
    // ones; waits until the requests being answered are done (at most
    // drainTimeout), then lets idle connections go. serve() returns once
    // every connection is closed.
    void shutdown(std::chrono::seconds drainTimeout);

    // Reopens every table set (SIGHUP, POST /v1/admin/reload); each is logged
    // and counted. The reports say how each went.
    std::vector<LoadReport> reload(const char* trigger);

    // A line on the log, prefixed with the time.
    void log(const std::string& line) const;

private:
    class Server;
    class Endpoints;
    friend class Endpoints;

    void requestEnded();

    TableSets& sets_;
    const AccessToken* token_;
    ServiceSettings settings_;
    FILE* log_;
    ServiceMetrics metrics_;
    GroupingPool pool_;
    std::unique_ptr<Server> server_;
    std::unique_ptr<Endpoints> endpoints_;

    std::atomic<bool> draining_{false};
    std::atomic<bool> released_{false};
    std::mutex inFlightMutex_;
    std::condition_variable drained_;
    int64_t inFlight_ = 0;
};

}  // namespace casemix::service
