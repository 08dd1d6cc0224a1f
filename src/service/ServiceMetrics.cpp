#include "service/ServiceMetrics.h"

#include <cstdio>

#include "service/TableSets.h"

namespace casemix::service {

namespace {

// Label values here are names the service chose or checked, but a table
// set's fingerprint or a mode code is escaped all the same.
std::string label(const std::string& value) {
    std::string out;
    for (const char c : value) {
        if (c == '\\' || c == '"') out.push_back('\\');
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out.push_back(c);
    }
    return out;
}

std::string number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

void family(std::string& out, const char* name, const char* type, const char* help) {
    out += "# HELP ";
    out += name;
    out += ' ';
    out += help;
    out += "\n# TYPE ";
    out += name;
    out += ' ';
    out += type;
    out += '\n';
}

}  // namespace

int64_t RecordTally::total() const {
    int64_t sum = 0;
    for (const auto& [key, count] : counts_) sum += count;
    return sum;
}

void ServiceMetrics::countRequest(const std::string& endpoint, int status, const std::string& tables, double seconds) {
    std::lock_guard lock(mutex_);
    ++requests_[{endpoint, status, tables}];
    Histogram& histogram = durations_[endpoint];
    for (size_t i = 0; i < kBuckets.size(); ++i) {
        if (seconds <= kBuckets[i]) ++histogram.buckets[i];
    }
    ++histogram.count;
    histogram.sum += seconds;
}

void ServiceMetrics::countRecords(const std::string& tables, const RecordTally& tally) {
    std::lock_guard lock(mutex_);
    for (const auto& [key, count] : tally.counts()) records_[{tables, key.first, key.second}] += static_cast<uint64_t>(count);
}

void ServiceMetrics::countReload(const std::string& tables, bool succeeded) {
    std::lock_guard lock(mutex_);
    ++reloads_[{tables, succeeded}];
}

std::string ServiceMetrics::render(const TableSets& sets) const {
    std::string out;
    std::lock_guard lock(mutex_);
    family(out, "casemix_http_requests_total", "counter", "HTTP requests answered, by endpoint, status and table set.");
    for (const auto& [key, count] : requests_) {
        const auto& [endpoint, status, tables] = key;
        out += "casemix_http_requests_total{endpoint=\"" + label(endpoint) + "\",status=\"" + std::to_string(status) +
               "\",tables=\"" + label(tables) + "\"} " + std::to_string(count) + "\n";
    }
    family(out, "casemix_http_request_duration_seconds", "histogram",
           "Time from reading a request's headers to writing the last byte of its response.");
    for (const auto& [endpoint, histogram] : durations_) {
        const std::string name = "casemix_http_request_duration_seconds";
        const std::string labels = "endpoint=\"" + label(endpoint) + "\"";
        for (size_t i = 0; i < kBuckets.size(); ++i) {
            out += name + "_bucket{" + labels + ",le=\"" + number(kBuckets[i]) + "\"} " +
                   std::to_string(histogram.buckets[i]) + "\n";
        }
        out += name + "_bucket{" + labels + ",le=\"+Inf\"} " + std::to_string(histogram.count) + "\n";
        out += name + "_sum{" + labels + "} " + number(histogram.sum) + "\n";
        out += name + "_count{" + labels + "} " + std::to_string(histogram.count) + "\n";
    }
    family(out, "casemix_records_grouped_total", "counter",
           "Records grouped, by table set, mode (\"invalid\" for a text answered with {}, \"other\" for an unknown mode) and success.");
    for (const auto& [key, count] : records_) {
        const auto& [tables, mode, success] = key;
        out += "casemix_records_grouped_total{tables=\"" + label(tables) + "\",mode=\"" + label(mode) +
               "\",success=\"" + (success ? "true" : "false") + "\"} " + std::to_string(count) + "\n";
    }
    family(out, "casemix_table_reloads_total", "counter", "Reloads of a table set, by result.");
    for (const auto& [key, count] : reloads_) {
        out += "casemix_table_reloads_total{tables=\"" + label(key.first) + "\",result=\"" +
               (key.second ? "success" : "failure") + "\"} " + std::to_string(count) + "\n";
    }
    family(out, "casemix_table_set_info", "gauge", "The table sets in service and their fingerprints (always 1).");
    std::string ready;
    for (const auto& set : sets.all()) {
        const auto tables = set->current();
        const std::string name = label(set->name());
        if (tables != nullptr) {
            out += "casemix_table_set_info{tables=\"" + name + "\",fingerprint=\"" + label(tables->fingerprint()) +
                   "\"} 1\n";
        }
        ready += "casemix_table_set_ready{tables=\"" + name + "\"} " +
                 (tables != nullptr && tables->ready() ? "1" : "0") + "\n";
    }
    family(out, "casemix_table_set_ready", "gauge", "1 when the table set in service loaded and every mode is ready.");
    out += ready;
    family(out, "casemix_connections_refused_total", "counter",
           "Connections answered 503 because the connection limit was reached.");
    out += "casemix_connections_refused_total " + std::to_string(refusedConnections_.load()) + "\n";
    family(out, "casemix_http_requests_in_flight", "gauge", "Requests being answered now.");
    out += "casemix_http_requests_in_flight " + std::to_string(inFlight_.load()) + "\n";
    return out;
}

}  // namespace casemix::service
