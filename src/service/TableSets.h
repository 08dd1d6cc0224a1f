#pragma once
// The named table sets a service groups with. Each set is a folder of the
// seven enciphered tables, open as one grouper; a reload opens the folder
// again and swaps the new grouper in only when it opened well, while
// requests that hold the old one finish on it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cli/GrouperApi.h"

namespace casemix::service {

using cli::Grouper;
using cli::GrouperApi;

// "NAME=DIR", or a plain DIR for the name "default". A name is 1 to 64
// letters, digits, '.', '_' or '-'.
struct TableSetSpec {
    std::string name;
    std::string folder;
    static std::optional<TableSetSpec> parse(const std::string& argument, std::string& reason);
};

// One table set as opened at one time: immutable, shared by the requests
// that use it.
class OpenTables {
public:
    // Opens folder; failed groupers are kept (so /v1/info can say why), with
    // ready() false. Null only when the library gave no grouper at all.
    static std::shared_ptr<const OpenTables> open(const GrouperApi& api, const std::string& folder,
                                                  cli::OpenStatus& status);

    const Grouper& grouper() const { return *grouper_; }
    bool ready() const { return ready_; }
    const std::string& fingerprint() const { return fingerprint_; }
    // The library's info document of this grouper.
    const std::string& info() const { return info_; }
    // The mode codes the grouper knows, in ascending order.
    const std::vector<std::string>& modes() const { return modes_; }
    bool hasMode(std::string_view code) const;

private:
    std::unique_ptr<Grouper> grouper_;
    bool ready_ = false;
    std::string fingerprint_;
    std::string info_;
    std::vector<std::string> modes_;
};

// How the last open or reload of a set went.
struct LoadReport {
    bool attempted = false;
    bool succeeded = false;
    std::string reason;  // why it failed; the library's words
    std::string fingerprint;  // of the tables in service after it
    std::chrono::system_clock::time_point at;
};

class TableSet {
public:
    explicit TableSet(TableSetSpec spec) : spec_(std::move(spec)) {}
    const std::string& name() const { return spec_.name; }
    const std::string& folder() const { return spec_.folder; }

    // The tables in service; null before the first open. Safe from any thread.
    std::shared_ptr<const OpenTables> current() const;
    // Opens the folder (again). The first open installs what it got, failed
    // or not; later ones install only tables that opened well, keeping the
    // set in service otherwise. The report says how it went.
    LoadReport load(const GrouperApi& api);
    LoadReport lastLoad() const;

private:
    TableSetSpec spec_;
    mutable std::mutex mutex_;
    std::shared_ptr<const OpenTables> current_;
    LoadReport lastLoad_;
};

class TableSets {
public:
    TableSets(const GrouperApi& api, std::vector<TableSetSpec> specs);

    // The set of that name, the first named for an empty name; null when unknown.
    TableSet* find(std::string_view name);
    const std::vector<std::unique_ptr<TableSet>>& all() const { return sets_; }
    const TableSet& defaultSet() const { return *sets_.front(); }
    const GrouperApi& api() const { return api_; }

    // Opens or reopens every set in order; one report per set, each also
    // given to loaded (when set) as soon as that set is done. Loads never
    // overlap (a reload asked for during one waits for it).
    using Loaded = std::function<void(const TableSet&, const LoadReport&)>;
    std::vector<LoadReport> loadAll(const Loaded& loaded = nullptr);

private:
    const GrouperApi& api_;
    std::vector<std::unique_ptr<TableSet>> sets_;
    std::mutex loading_;
};

}  // namespace casemix::service
