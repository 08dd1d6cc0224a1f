#include "service/InfoDocument.h"

#include <ctime>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "service/TableSets.h"

namespace casemix::service {

namespace {

using Allocator = rapidjson::Document::AllocatorType;

std::string utcTime(std::chrono::system_clock::time_point at) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

rapidjson::Value text(const std::string& value, Allocator& allocator) {
    return rapidjson::Value(value.c_str(), static_cast<rapidjson::SizeType>(value.size()), allocator);
}

// A member of the library's document, copied; null when absent.
rapidjson::Value copied(const rapidjson::Value& document, const char* name, Allocator& allocator) {
    if (!document.IsObject()) return rapidjson::Value();
    const auto found = document.FindMember(name);
    if (found == document.MemberEnd()) return rapidjson::Value();
    return rapidjson::Value(found->value, allocator);
}

rapidjson::Value tableSet(const TableSet& set, rapidjson::Value& plugin, Allocator& allocator) {
    rapidjson::Value entry(rapidjson::kObjectType);
    entry.AddMember("Name", text(set.name(), allocator), allocator);
    const auto tables = set.current();
    rapidjson::Document library;
    if (tables != nullptr) library.Parse(tables->info().c_str(), tables->info().size());
    const bool readable = tables != nullptr && !library.HasParseError() && library.IsObject();
    entry.AddMember("Ready", tables != nullptr && tables->ready(), allocator);
    entry.AddMember("Fingerprint", text(tables != nullptr ? tables->fingerprint() : "", allocator), allocator);
    if (readable) {
        if (plugin.IsNull()) plugin = copied(library, "Plugin", allocator);
        const auto tablesMember = library.FindMember("Tables");
        rapidjson::Value files;
        if (tablesMember != library.MemberEnd()) files = copied(tablesMember->value, "Files", allocator);
        if (files.IsNull()) files.SetArray();
        entry.AddMember("Files", files, allocator);
        rapidjson::Value modes = copied(library, "Modes", allocator);
        if (modes.IsNull()) modes.SetArray();
        entry.AddMember("Modes", modes, allocator);
        entry.AddMember("Status", copied(library, "Status", allocator), allocator);
    } else {
        entry.AddMember("Files", rapidjson::Value(rapidjson::kArrayType), allocator);
        entry.AddMember("Modes", rapidjson::Value(rapidjson::kArrayType), allocator);
        rapidjson::Value status(rapidjson::kObjectType);
        const LoadReport report = set.lastLoad();
        status.AddMember("Code", CASEMIX_TABLES_FAILED, allocator);
        status.AddMember("Reason", text(report.attempted ? report.reason : "loading", allocator), allocator);
        entry.AddMember("Status", status, allocator);
    }
    const LoadReport last = set.lastLoad();
    rapidjson::Value load(rapidjson::kObjectType);
    if (last.attempted) {
        load.AddMember("At", text(utcTime(last.at), allocator), allocator);
        load.AddMember("Succeeded", last.succeeded, allocator);
        load.AddMember("Reason", text(last.reason, allocator), allocator);
    }
    entry.AddMember("LastLoad", load, allocator);
    return entry;
}

}  // namespace

std::string infoDocument(const TableSets& sets, const std::string& libraryVersion) {
    rapidjson::Document document(rapidjson::kObjectType);
    Allocator& allocator = document.GetAllocator();
    document.AddMember("Version", text(libraryVersion, allocator), allocator);
    document.AddMember("ServiceVersion", text(CASEMIX_SERVICE_VERSION, allocator), allocator);
    rapidjson::Value plugin;
    rapidjson::Value list(rapidjson::kArrayType);
    for (const auto& set : sets.all()) list.PushBack(tableSet(*set, plugin, allocator), allocator);
    document.AddMember("Plugin", plugin, allocator);
    document.AddMember("DefaultTableSet", text(sets.defaultSet().name(), allocator), allocator);
    document.AddMember("TableSets", list, allocator);
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> writer(out);
    document.Accept(writer);
    return std::string(out.GetString(), out.GetSize());
}

}  // namespace casemix::service
