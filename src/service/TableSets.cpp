#include "service/TableSets.h"

#include <algorithm>

#include <rapidjson/document.h>

namespace casemix::service {

namespace {

bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

bool isName(std::string_view text) {
    return !text.empty() && text.size() <= 64 && std::all_of(text.begin(), text.end(), isNameCharacter);
}

std::vector<std::string> modeCodes(const std::string& info) {
    std::vector<std::string> codes;
    rapidjson::Document document;
    document.Parse(info.data(), info.size());
    if (document.HasParseError() || !document.IsObject()) return codes;
    const auto modes = document.FindMember("Modes");
    if (modes == document.MemberEnd() || !modes->value.IsArray()) return codes;
    for (const auto& mode : modes->value.GetArray()) {
        if (!mode.IsObject()) continue;
        const auto code = mode.FindMember("Code");
        if (code != mode.MemberEnd() && code->value.IsString()) codes.emplace_back(code->value.GetString());
    }
    std::sort(codes.begin(), codes.end());
    return codes;
}

}  // namespace

std::optional<TableSetSpec> TableSetSpec::parse(const std::string& argument, std::string& reason) {
    const size_t equals = argument.find('=');
    TableSetSpec spec;
    if (equals != std::string::npos && isName(std::string_view(argument).substr(0, equals))) {
        spec.name = argument.substr(0, equals);
        spec.folder = argument.substr(equals + 1);
    } else {
        spec.name = "default";
        spec.folder = argument;
    }
    if (spec.folder.empty()) {
        reason = "--tables " + argument + " names no folder; give NAME=DIR or DIR";
        return std::nullopt;
    }
    return spec;
}

std::shared_ptr<const OpenTables> OpenTables::open(const GrouperApi& api, const std::string& folder,
                                                   cli::OpenStatus& status) {
    std::unique_ptr<Grouper> grouper = Grouper::open(api, folder, status, true);
    if (grouper == nullptr) return nullptr;
    auto tables = std::make_shared<OpenTables>();
    tables->ready_ = status.ok() && grouper->code() == CASEMIX_OK;
    tables->fingerprint_ = grouper->fingerprint();
    tables->info_ = grouper->info();
    tables->modes_ = modeCodes(tables->info_);
    tables->grouper_ = std::move(grouper);
    return tables;
}

bool OpenTables::hasMode(std::string_view code) const {
    return std::binary_search(modes_.begin(), modes_.end(), code);
}

std::shared_ptr<const OpenTables> TableSet::current() const {
    std::lock_guard lock(mutex_);
    return current_;
}

LoadReport TableSet::load(const GrouperApi& api) {
    cli::OpenStatus status;
    std::shared_ptr<const OpenTables> opened = OpenTables::open(api, spec_.folder, status);
    LoadReport report;
    report.attempted = true;
    report.at = std::chrono::system_clock::now();
    report.succeeded = opened != nullptr && opened->ready();
    if (!report.succeeded) {
        report.reason = !status.reason.empty() ? status.reason : "the tables did not open (code " + std::to_string(status.code) + ")";
    }
    std::shared_ptr<const OpenTables> retired;  // freed outside the lock
    {
        std::lock_guard lock(mutex_);
        const bool first = current_ == nullptr;
        if (report.succeeded || (first && opened != nullptr)) {
            retired = std::move(current_);
            current_ = std::move(opened);
        }
        if (current_ != nullptr && current_->ready()) report.fingerprint = current_->fingerprint();
        lastLoad_ = report;
    }
    return report;
}

LoadReport TableSet::lastLoad() const {
    std::lock_guard lock(mutex_);
    return lastLoad_;
}

TableSets::TableSets(const GrouperApi& api, std::vector<TableSetSpec> specs) : api_(api) {
    for (TableSetSpec& spec : specs) sets_.push_back(std::make_unique<TableSet>(std::move(spec)));
}

TableSet* TableSets::find(std::string_view name) {
    if (name.empty()) return sets_.front().get();
    for (const auto& set : sets_) {
        if (set->name() == name) return set.get();
    }
    return nullptr;
}

std::vector<LoadReport> TableSets::loadAll(const Loaded& loaded) {
    std::lock_guard lock(loading_);
    std::vector<LoadReport> reports;
    for (const auto& set : sets_) {
        reports.push_back(set->load(api_));
        if (loaded) loaded(*set, reports.back());
    }
    return reports;
}

}  // namespace casemix::service
