#include "service/HttpService.h"

#include <sys/socket.h>

#include <array>
#include <ctime>

#include <httplib.h>

#include "cli/ResponseBuffer.h"
#include "cli/TextEncoding.h"
#include "service/ConnectionQueue.h"
#include "service/ErrorBody.h"
#include "service/InfoDocument.h"
#include "service/JsonLinesStream.h"
#include "service/RecordOutcome.h"

namespace casemix::service {

using httplib::ContentReader;
using httplib::DataSink;
using httplib::Request;
using httplib::Response;
using Handled = httplib::Server::HandlerResponse;

// The library's server with the two halves of its stop() apart: no more
// connections, and later, let the open ones go.
class HttpService::Server : public httplib::Server {
public:
    void stopAccepting() {
        const socket_t socket = svr_sock_;
        if (socket != INVALID_SOCKET) ::shutdown(socket, SHUT_RDWR);
    }
    // After stopAccepting: the accepting loop has closed the socket itself.
    void releaseConnections() { svr_sock_ = INVALID_SOCKET; }
};

namespace {

constexpr std::string_view kJson = "application/json";
constexpr std::string_view kJsonLines = "application/x-ndjson";

// The endpoints: path, the method (GET routes answer HEAD too), whether a
// table set is chosen, whether a body is read.
struct Route {
    std::string_view path;
    std::string_view method;
    bool usesTables;
    bool readsBody;
};

constexpr std::array<Route, 8> kRoutes{{
    {"/healthz", "GET", false, false},
    {"/readyz", "GET", false, false},
    {"/metrics", "GET", false, false},
    {"/v1/info", "GET", false, false},
    {"/v1/schema", "GET", true, false},
    {"/v1/group", "POST", true, true},
    {"/v1/explain", "POST", true, true},
    {"/v1/admin/reload", "POST", false, false},
}};

const Route* findRoute(std::string_view path) {
    for (const Route& route : kRoutes) {
        if (route.path == path) return &route;
    }
    return nullptr;
}

// What the service knows of the request being answered on this thread, from
// its checks to its log line. Connections keep to one thread, and httplib
// answers a connection's requests one after the other.
struct RequestContext {
    bool open = false;
    std::chrono::steady_clock::time_point start;
    std::string endpoint;
    std::string tables;  // the set's name, for endpoints that use one
    std::shared_ptr<const OpenTables> opened;
    RecordTally tally;   // a single request's record
    int64_t streamedLines = 0;
    size_t bytesOut = 0;  // of a body written by a provider
    std::string aborted;  // why a stream stopped
};

thread_local RequestContext context;

// The media type without parameters, in lower case.
std::string mediaType(const Request& request) {
    std::string type = request.get_header_value("Content-Type");
    const size_t semicolon = type.find(';');
    if (semicolon != std::string::npos) type.resize(semicolon);
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.pop_back();
    for (char& c : type) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return type;
}

bool chunked(const Request& request) {
    std::string encoding = request.get_header_value("Transfer-Encoding");
    for (char& c : encoding) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return encoding.find("chunked") != std::string::npos;
}

bool bodyPending(const Request& request) {
    return chunked(request) || request.get_header_value<uint64_t>("Content-Length") > 0;
}

// Request line for the log: printable ASCII only, so a crafted path cannot
// forge a line.
std::string printable(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7f || c == '"' || c == '\\') {
            out += "\\x";
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 15]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string utcNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[40];
    const size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    std::snprintf(text + length, sizeof text - length, ".%03dZ", static_cast<int>(millis));
    return text;
}

std::string loadsDocument(const TableSets& sets, const std::vector<LoadReport>& reports) {
    std::string out = "[";
    for (size_t i = 0; i < reports.size(); ++i) {
        if (i > 0) out += ",";
        out += "{\"Name\":" + jsonString(sets.all()[i]->name()) +
               ",\"Reloaded\":" + (reports[i].succeeded ? "true" : "false") +
               ",\"Fingerprint\":" + jsonString(reports[i].fingerprint) + ",\"Reason\":" + jsonString(reports[i].reason) +
               "}";
    }
    return out + "]";
}

}  // namespace

class HttpService::Endpoints {
public:
    explicit Endpoints(HttpService& service) : service_(service) {}

    void install(httplib::Server& server) {
        server.set_pre_routing_handler([this](const Request& request, Response& response) {
            return admit(request, response) ? Handled::Unhandled : Handled::Handled;
        });
        // A client that waits for "100 Continue" learns of a refusal before it sends the body.
        server.set_expect_100_continue_handler([this](const Request& request, Response& response) {
            return admit(request, response) ? 100 : response.status;
        });
        // The library's own refusals (a request line or headers it cannot
        // read, a path too long) get a JSON body too, and close the
        // connection, as what follows on it cannot be trusted either.
        server.set_error_handler(httplib::Server::HandlerWithResponse([this](const Request& request, Response& response) {
            if (!response.body.empty() || response.content_provider_) return Handled::Unhandled;
            const int status = response.status;
            const char* error = status == 404 ? "not_found" : status == 413 ? "body_too_large" : status == 414 ? "uri_too_long"
                                : status >= 500 ? "internal_error" : "bad_request";
            refuse(request, response, status, error, "the request could not be answered (status " + std::to_string(status) + ")",
                   true);
            return Handled::Handled;
        }));
        server.set_exception_handler([this](const Request&, Response& response, std::exception_ptr failure) {
            std::string what = "unknown";
            try {
                if (failure) std::rethrow_exception(failure);
            } catch (const std::exception& error) {
                what = error.what();
            } catch (...) {
            }
            service_.log("internal error answering a request: " + printable(what));
            response.status = 500;
            response.set_content(errorBody("internal_error", "the service failed to answer; see its log"), std::string(kJson));
        });
        server.set_logger([this](const Request& request, const Response& response) { logged(request, response); });

        server.Get("/healthz", [](const Request&, Response& response) {
            response.set_content(R"({"status":"alive"})", std::string(kJson));
        });
        server.Get("/readyz", [this](const Request& request, Response& response) { readiness(request, response); });
        server.Get("/metrics", [this](const Request&, Response& response) {
            response.set_content(service_.metrics_.render(service_.sets_), "text/plain; version=0.0.4; charset=utf-8");
        });
        server.Get("/v1/info", [this](const Request&, Response& response) {
            response.set_content(infoDocument(service_.sets_, service_.sets_.api().version()), std::string(kJson));
        });
        server.Get("/v1/schema", [](const Request&, Response& response) {
            response.set_content(context.opened->grouper().schema(), std::string(kJson));
        });
        server.Post("/v1/group", [this](const Request& request, Response& response, const ContentReader& reader) {
            if (mediaType(request) == kJsonLines) {
                groupLines(response, reader);
            } else {
                groupOne(request, response, reader);
            }
        });
        server.Post("/v1/explain", [this](const Request& request, Response& response, const ContentReader& reader) {
            explain(request, response, reader);
        });
        server.Post("/v1/admin/reload", [this](const Request&, Response& response) { reload(response); });
    }

    // Runs on this thread after every connection: a request whose log line
    // never came (the client went away) ends here.
    void connectionEnded() {
        if (context.open) endRequest();
    }

private:
    void beginRequest(const Request& request) {
        if (context.open) return;  // checked already when 100 Continue was asked for
        context = RequestContext{};
        context.open = true;
        context.start = std::chrono::steady_clock::now();
        const Route* route = findRoute(request.path);
        context.endpoint = route != nullptr ? std::string(route->path) : "other";
        std::lock_guard lock(service_.inFlightMutex_);
        ++service_.inFlight_;
        service_.metrics_.requestStarted();
    }

    void endRequest() {
        context = RequestContext{};
        service_.requestEnded();
    }

    // Answers with an error body. A request whose body was not read closes
    // its connection after the answer, so the unread body is never taken
    // for the next request: the body is handed over by a provider that then
    // reports failure, which makes the library close the connection.
    bool refuse(const Request& request, Response& response, int status, std::string_view error, std::string_view detail,
                bool close = false) {
        response.status = status;
        std::string body = errorBody(error, detail);
        if (!(close || bodyPending(request)) || service_.released_) {
            if (close || bodyPending(request)) response.set_header("Connection", "close");
            response.set_content(body, std::string(kJson));
            return false;
        }
        response.set_header("Connection", "close");
        context.bytesOut = body.size();
        auto shared = std::make_shared<std::string>(std::move(body));
        response.set_content_provider(shared->size(), std::string(kJson),
                                      [shared](size_t offset, size_t length, DataSink& sink) {
                                          sink.write(shared->data() + offset, length);
                                          return false;
                                      });
        return false;
    }

    // The checks before any handler; false with the answer in response.
    bool admit(const Request& request, Response& response) {
        beginRequest(request);
        if (ConnectionQueue::refusing()) {
            service_.metrics_.countRefusedConnection();
            return refuse(request, response, 503, "too_many_connections",
                          "the service has " + std::to_string(service_.settings_.maxConnections) +
                              " connections open; try again shortly",
                          true);
        }
        if (service_.draining_) {
            return refuse(request, response, 503, "shutting_down", "the service is shutting down", true);
        }
        const Route* route = findRoute(request.path);
        if (route == nullptr) {
            return refuse(request, response, 404, "not_found", "no endpoint " + printable(request.path));
        }
        const bool methodFits = request.method == route->method || (route->method == "GET" && request.method == "HEAD");
        if (!methodFits) {
            response.set_header("Allow", route->method == "GET" ? "GET, HEAD" : std::string(route->method));
            return refuse(request, response, 405, "method_not_allowed",
                          std::string(route->path) + " answers " + std::string(route->method) + " only");
        }
        if (service_.token_ != nullptr && route->path != "/healthz" &&
            !service_.token_->admits(request.get_header_value("Authorization"))) {
            response.set_header("WWW-Authenticate", R"(Bearer realm="casemix")");
            return refuse(request, response, 401, "unauthorized",
                          "this service needs the header Authorization: Bearer <token>");
        }
        if (route->path == "/v1/admin/reload" && service_.token_ == nullptr) {
            return refuse(request, response, 403, "reload_disabled",
                          "reloading over HTTP needs a service started with --token-file; send SIGHUP instead");
        }
        if (route->readsBody && !(chunked(request) || request.has_header("Content-Length"))) {
            // Whatever the client sends next may be the body it did not announce.
            return refuse(request, response, 411, "length_required",
                          "send the body with Content-Length or Transfer-Encoding: chunked", true);
        }
        if (route->readsBody && !admitBodyType(request, response, *route)) return false;
        // A body the endpoint does not use would still be read whole: none of any size.
        if (!route->readsBody && request.method == "POST" &&
            (chunked(request) || request.get_header_value<uint64_t>("Content-Length") > service_.settings_.maxBody)) {
            return refuse(request, response, 413, "body_too_large", std::string(route->path) + " takes no body");
        }
        if (route->usesTables && !admitTables(request, response)) return false;
        return true;
    }

    bool admitBodyType(const Request& request, Response& response, const Route& route) {
        const std::string type = mediaType(request);
        const bool lines = type == kJsonLines && route.path == "/v1/group";
        if (type != kJson && !lines) {
            const std::string accepted = route.path == "/v1/group" ? "application/json or application/x-ndjson"
                                                                   : "application/json";
            return refuse(request, response, 415, "unsupported_media_type",
                          "send Content-Type: " + accepted + (type.empty() ? "" : ", not " + printable(type)));
        }
        // A JSON lines body may be of any length; each of its lines is held to the limit.
        if (!lines && request.get_header_value<uint64_t>("Content-Length") > service_.settings_.maxBody) {
            return refuse(request, response, 413, "body_too_large", tooLarge());
        }
        return true;
    }

    bool admitTables(const Request& request, Response& response) {
        const std::string name = request.get_param_value("tables");
        TableSet* set = service_.sets_.find(name);
        if (set == nullptr) {
            return refuse(request, response, 404, "unknown_table_set",
                          "no table set named " + printable(name) + "; GET /v1/info lists them");
        }
        context.tables = set->name();
        context.opened = set->current();
        if (context.opened == nullptr || !context.opened->ready()) {
            const LoadReport report = set->lastLoad();
            return refuse(request, response, 503, "tables_not_ready",
                          "table set " + set->name() + (report.attempted ? " did not open: " + report.reason : " is loading"));
        }
        return true;
    }

    std::string tooLarge() const {
        return "the body is longer than the limit of " + std::to_string(service_.settings_.maxBody) +
               " bytes (--max-body)";
    }

    // Reads a JSON request's body, held to the limit; false with the answer in response.
    bool readBody(const Request& request, Response& response, const ContentReader& reader, std::string& body) {
        bool overLimit = false;
        const size_t limit = service_.settings_.maxBody;
        const bool read = reader([&](const char* data, size_t length) {
            if (body.size() + length > limit) {
                overLimit = true;
                return false;
            }
            body.append(data, length);
            return true;
        });
        if (overLimit) return refuse(request, response, 413, "body_too_large", tooLarge(), true);
        if (!read) return refuse(request, response, 400, "body_unreadable", "the body ended early or did not arrive in time", true);
        return true;
    }

    // Requests reach the library as UTF-8 only, as with casemix group.
    bool isUtf8(const Request& request, Response& response, std::string_view body) {
        const size_t bad = cli::firstInvalidUtf8(body);
        if (bad == std::string_view::npos) return true;
        return refuse(request, response, 400, "not_a_request",
                      "the body is not valid UTF-8 (byte " + std::to_string(bad + 1) +
                          "); requests reach the grouper as UTF-8 only, and casemix group answers such a line with {}");
    }

    std::string notARequest(std::string_view body) const {
        return whyNotARequest(body) +
               ". The grouper answers a text it cannot read, or a request without \"Group\", with the empty object "
               "{}; the service answers 400 instead. A request is one JSON object with \"Group\" (the mode code) "
               "and \"Spell\"; see GET /v1/schema";
    }

    void groupOne(const Request& request, Response& response, const ContentReader& reader) {
        std::string body;
        if (!readBody(request, response, reader, body)) return;
        if (!isUtf8(request, response, body)) return;
        thread_local cli::ResponseBuffer buffer(64 * 1024, kLongestResponse);
        const OpenTables& tables = *context.opened;
        const cli::SizedResponse answer = buffer.fill(
            [&](char* out, uint32_t size) { return tables.grouper().group(body, out, size); });
        if (!answer.ok()) {
            context.tally.add("invalid", false);
            refuse(request, response, 500, "response_too_large",
                   answer.fault == cli::SizedResponse::Fault::noMemory
                       ? "the service ran out of memory for the response"
                       : "the response is longer than the limit of " + std::to_string(kLongestResponse) + " bytes");
            return;
        }
        tallyRecord(body, answer.text, tables, context.tally);
        if (answer.text == "{}") {
            refuse(request, response, 400, "not_a_request", notARequest(body));
            return;
        }
        response.set_content(answer.text.data(), answer.text.size(), std::string(kJson));
    }

    void groupLines(Response& response, const ContentReader& reader) {
        // The body is read while the responses are written: the provider runs
        // once the status line is out, and reads the body through the reader,
        // whose stream lives until the response is complete.
        std::shared_ptr<const OpenTables> tables = context.opened;
        response.set_chunked_content_provider(
            std::string(kJsonLines), [this, reader, tables](size_t, DataSink& sink) {
                return streamLines(reader, tables, sink);
            });
    }

    bool streamLines(const ContentReader& reader, const std::shared_ptr<const OpenTables>& tables, DataSink& sink) {
        StreamLimits limits;
        limits.longestLine = service_.settings_.maxBody;
        limits.batchesInFlight = 2 * static_cast<size_t>(service_.pool_.threads());
        const std::string name = context.tables;
        JsonLinesStream stream(
            service_.pool_, tables, limits,
            [&](std::string_view out) {
                context.bytesOut += out.size();
                return sink.write(out.data(), out.size());
            },
            [&](const RecordTally& tally) { service_.metrics_.countRecords(name, tally); });
        const bool read = reader([&](const char* data, size_t length) { return stream.feed(data, length); });
        const bool finished = read && stream.finish();
        context.streamedLines = stream.lines();
        if (finished) {
            sink.done();
            return true;
        }
        // The status is out already: the stream ends without its last chunk,
        // which tells the client it is incomplete.
        context.aborted = !stream.failure().empty() ? stream.failure() : "body_unreadable";
        return false;
    }

    void explain(const Request& request, Response& response, const ContentReader& reader) {
        std::string body;
        if (!readBody(request, response, reader, body)) return;
        if (!isUtf8(request, response, body)) return;
        // Explaining is slower than grouping, so the body is checked first.
        if (requestedMode(body).empty()) {
            refuse(request, response, 400, "not_a_request", notARequest(body));
            return;
        }
        int32_t code = CASEMIX_OK;
        std::string document = context.opened->grouper().explain(body, &code);
        if (code != CASEMIX_OK || document.empty()) {
            refuse(request, response, 500, "explain_failed",
                   "the library could not explain the request (code " + std::to_string(code) + ")");
            return;
        }
        response.set_content(document, std::string(kJson));
    }

    void readiness(const Request& request, Response& response) {
        std::string waiting;
        for (const auto& set : service_.sets_.all()) {
            const auto tables = set->current();
            if (tables != nullptr && tables->ready()) continue;
            const LoadReport report = set->lastLoad();
            waiting += (waiting.empty() ? "" : "; ") + set->name() + ": " +
                       (report.attempted ? report.reason : std::string("loading"));
        }
        if (waiting.empty()) {
            response.set_content(R"({"status":"ready"})", std::string(kJson));
            return;
        }
        refuse(request, response, 503, "not_ready", "table sets not open: " + waiting);
    }

    void reload(Response& response) {
        const std::vector<LoadReport> reports = service_.reload("POST /v1/admin/reload");
        const std::string sets = loadsDocument(service_.sets_, reports);
        std::string failed;
        for (size_t i = 0; i < reports.size(); ++i) {
            if (!reports[i].succeeded) failed += (failed.empty() ? "" : ", ") + service_.sets_.all()[i]->name();
        }
        if (failed.empty()) {
            response.set_content("{\"TableSets\":" + sets + "}", std::string(kJson));
            return;
        }
        response.status = 500;
        std::string body = errorBody("reload_failed", "table sets " + failed + " did not open; the tables in service stay");
        body.pop_back();
        response.set_content(body + ",\"TableSets\":" + sets + "}", std::string(kJson));
    }

    void logged(const Request& request, const Response& response) {
        const bool open = context.open;
        const double seconds =
            open ? std::chrono::duration<double>(std::chrono::steady_clock::now() - context.start).count() : 0.0;
        const std::string endpoint = open ? context.endpoint : "other";
        service_.metrics_.countRequest(endpoint, response.status, context.tables, seconds);
        if (!context.tally.empty()) service_.metrics_.countRecords(context.tables, context.tally);
        const int64_t records = context.tally.total() + context.streamedLines;
        const size_t bytes = response.body.empty() ? context.bytesOut : response.body.size();
        char figures[160];
        std::snprintf(figures, sizeof figures, " %d %zuB %.6fs", response.status, bytes, seconds);
        std::string line = request.remote_addr + ":" + std::to_string(request.remote_port) + " \"" + printable(request.method) + " " + printable(request.path) +
                           "\"" + figures;
        if (!context.tables.empty()) line += " tables=" + context.tables;
        if (records > 0) line += " records=" + std::to_string(records);
        if (!context.aborted.empty()) line += " aborted=" + context.aborted;
        service_.log(line);
        if (open) endRequest();
    }

    HttpService& service_;
};

HttpService::HttpService(TableSets& sets, const AccessToken* token, ServiceSettings settings, FILE* log)
    : sets_(sets),
      token_(token),
      settings_(settings),
      log_(log),
      pool_(settings.jobs),
      server_(std::make_unique<Server>()),
      endpoints_(std::make_unique<Endpoints>(*this)) {
    server_->set_read_timeout(settings_.readTimeout);
    server_->set_write_timeout(settings_.writeTimeout);
    server_->set_keep_alive_timeout(settings_.keepAliveTimeout.count());
    server_->set_keep_alive_max_count(settings_.keepAliveRequests);
    server_->set_tcp_nodelay(true);
    // The library's default also sets SO_REUSEPORT, which would let a second
    // process bind the same port and take a share of the connections.
    server_->set_socket_options([](socket_t socket) {
        const int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    const size_t limit = std::max<size_t>(1, settings_.maxConnections);
    server_->new_task_queue = [this, limit] {
        return new ConnectionQueue(limit, [this] { endpoints_->connectionEnded(); });
    };
    endpoints_->install(*server_);
}

HttpService::~HttpService() = default;

int HttpService::bind(const std::string& host, int port) {
    if (port == 0) return server_->bind_to_any_port(host);
    return server_->bind_to_port(host, port) ? port : -1;
}

bool HttpService::serve() { return server_->listen_after_bind() || draining_; }

void HttpService::shutdown(std::chrono::seconds drainTimeout) {
    draining_ = true;
    server_->stopAccepting();
    {
        std::unique_lock lock(inFlightMutex_);
        if (!drained_.wait_for(lock, drainTimeout, [&] { return inFlight_ == 0; })) {
            log("shutdown: " + std::to_string(inFlight_) + " requests still running after " +
                std::to_string(drainTimeout.count()) + " s; closing the idle connections anyway");
        }
    }
    released_ = true;
    server_->releaseConnections();
}

void HttpService::requestEnded() {
    {
        std::lock_guard lock(inFlightMutex_);
        --inFlight_;
    }
    metrics_.requestEnded();
    drained_.notify_all();
}

std::vector<LoadReport> HttpService::reload(const char* trigger) {
    return sets_.loadAll([&](const TableSet& set, const LoadReport& report) {
        metrics_.countReload(set.name(), report.succeeded);
        if (report.succeeded) {
            log(std::string("reload (") + trigger + "): table set " + set.name() + " reopened, fingerprint " +
                report.fingerprint);
        } else {
            log(std::string("reload (") + trigger + "): table set " + set.name() +
                " did not open, the tables in service stay: " + report.reason);
        }
    });
}

void HttpService::log(const std::string& line) const {
    const std::string text = utcNow() + " " + line + "\n";
    std::fwrite(text.data(), 1, text.size(), log_);
    std::fflush(log_);
}

}  // namespace casemix::service
