#pragma once
// What /metrics shows, in the Prometheus text format: requests by endpoint,
// status and table set, their durations as a histogram, records grouped by
// table set, mode and success, reloads and refused connections. Every
// label value comes from a fixed set (the service's endpoints, the named
// table sets, the tables' modes), never from a request as it stands, so the
// series cannot multiply. Safe from any thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace casemix::service {

class TableSets;

// Records grouped in one request (or one batch of a stream).
class RecordTally {
public:
    void add(const std::string& mode, bool success) { ++counts_[{mode, success}]; }
    bool empty() const { return counts_.empty(); }
    int64_t total() const;
    const std::map<std::pair<std::string, bool>, int64_t>& counts() const { return counts_; }

private:
    std::map<std::pair<std::string, bool>, int64_t> counts_;
};

class ServiceMetrics {
public:
    void countRequest(const std::string& endpoint, int status, const std::string& tables, double seconds);
    void countRecords(const std::string& tables, const RecordTally& tally);
    void countReload(const std::string& tables, bool succeeded);
    void countRefusedConnection() { refusedConnections_.fetch_add(1, std::memory_order_relaxed); }
    void requestStarted() { inFlight_.fetch_add(1, std::memory_order_relaxed); }
    void requestEnded() { inFlight_.fetch_sub(1, std::memory_order_relaxed); }

    // The exposition text, with the table sets' state as gauges.
    std::string render(const TableSets& sets) const;

    static constexpr std::array<double, 16> kBuckets{0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                     0.05,   0.1,     0.25,   0.5,   1,      2.5,   10,    60};

private:
    struct Histogram {
        std::array<uint64_t, kBuckets.size()> buckets{};
        uint64_t count = 0;
        double sum = 0;
    };

    mutable std::mutex mutex_;
    std::map<std::tuple<std::string, int, std::string>, uint64_t> requests_;
    std::map<std::string, Histogram> durations_;
    std::map<std::tuple<std::string, std::string, bool>, uint64_t> records_;
    std::map<std::pair<std::string, bool>, uint64_t> reloads_;
    std::atomic<uint64_t> refusedConnections_{0};
    std::atomic<int64_t> inFlight_{0};
};

}  // namespace casemix::service
