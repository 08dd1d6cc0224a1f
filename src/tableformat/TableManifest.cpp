#include "tableformat/TableManifest.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <set>

#include <rapidjson/document.h>
#include <rapidjson/writer.h>
#include <rapidjson/stringbuffer.h>

#include "tableformat/Sha256.h"
#include "tableformat/TableFile.h"

namespace casemix {

namespace {

constexpr int kFormat = 1;
// A manifest of seven entries is well under this.
constexpr uint64_t kMaxManifestBytes = 1 << 20;

// The digest over the values, in a form with no freedom of spelling.
std::string valuesDigest(const TableManifest& manifest) {
    std::string text = "casemix table manifest " + std::to_string(kFormat) + "\n" + manifest.created + "\n" +
                       manifest.fingerprint + "\n";
    for (const ManifestEntry& entry : manifest.files)
        text += entry.file + " " + std::to_string(entry.seal.bytes) + " " + entry.seal.sha256 + " " +
                std::to_string(entry.rows) + "\n";
    return Sha256::of(text);
}

bool isHexDigest(const std::string& text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string jsonString(const std::string& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
    return std::string(buffer.GetString(), buffer.GetSize());
}

const rapidjson::Value* member(const rapidjson::Value& object, const char* name) {
    const auto found = object.FindMember(name);
    return found == object.MemberEnd() ? nullptr : &found->value;
}

bool readText(const rapidjson::Value& object, const char* name, std::string& text) {
    const rapidjson::Value* value = member(object, name);
    if (value == nullptr || !value->IsString()) return false;
    text.assign(value->GetString(), value->GetStringLength());
    return true;
}

}  // namespace

const ManifestEntry* TableManifest::find(std::string_view file) const {
    for (const ManifestEntry& entry : files)
        if (entry.file == file) return &entry;
    return nullptr;
}

std::string writeManifest(const TableManifest& manifest) {
    // One file to a line, so that a person can read it and a diff shows which file changed.
    std::string text = "{\n  \"Format\": " + std::to_string(kFormat) + ",\n  \"Created\": " +
                       jsonString(manifest.created) + ",\n  \"Fingerprint\": " + jsonString(manifest.fingerprint) +
                       ",\n  \"Files\": [\n";
    for (size_t i = 0; i < manifest.files.size(); ++i) {
        const ManifestEntry& entry = manifest.files[i];
        text += "    {\"File\": " + jsonString(entry.file) + ", \"Bytes\": " + std::to_string(entry.seal.bytes) +
                ", \"Sha256\": " + jsonString(entry.seal.sha256) + ", \"Rows\": " + std::to_string(entry.rows) + "}" +
                (i + 1 < manifest.files.size() ? ",\n" : "\n");
    }
    text += "  ],\n  \"Seal\": " + jsonString(valuesDigest(manifest)) + "\n}\n";
    return text;
}

std::string readManifest(std::string_view text, TableManifest& manifest) {
    manifest = TableManifest();
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    if (document.HasParseError() || !document.IsObject()) return "not JSON";
    const rapidjson::Value* format = member(document, "Format");
    if (format == nullptr || !format->IsInt() || format->GetInt() != kFormat) return "not a manifest of format 1";
    std::string seal;
    if (!readText(document, "Created", manifest.created) || !readText(document, "Fingerprint", manifest.fingerprint) ||
        !readText(document, "Seal", seal))
        return "Created, Fingerprint or Seal missing";
    const rapidjson::Value* files = member(document, "Files");
    if (files == nullptr || !files->IsArray()) return "no Files";
    std::set<std::string> seen;
    for (const rapidjson::Value& file : files->GetArray()) {
        ManifestEntry entry;
        const rapidjson::Value* bytes = file.IsObject() ? member(file, "Bytes") : nullptr;
        const rapidjson::Value* rows = file.IsObject() ? member(file, "Rows") : nullptr;
        if (!file.IsObject() || !readText(file, "File", entry.file) || !readText(file, "Sha256", entry.seal.sha256) ||
            bytes == nullptr || !bytes->IsUint64() || rows == nullptr || !rows->IsInt64())
            return "a file entry without File, Bytes, Sha256 or Rows";
        if (!isHexDigest(entry.seal.sha256)) return "the SHA-256 of " + entry.file + " is not 64 hex digits";
        if (!seen.insert(entry.file).second) return entry.file + " listed twice";
        entry.seal.bytes = bytes->GetUint64();
        entry.rows = rows->GetInt64();
        manifest.files.push_back(std::move(entry));
    }
    for (const char* name : kTableFileNames)
        if (manifest.find(name) == nullptr) return std::string(name) + " missing";
    if (manifest.files.size() != std::size(kTableFileNames)) return "a file that is no table listed";
    if (seal != valuesDigest(manifest)) return "its values do not match its Seal: it was changed or damaged";
    return {};
}

ManifestLookup findManifest(const std::string& folder) {
    ManifestLookup lookup;
    const std::string path = folder + kManifestFileName;
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 && errno == ENOENT) return lookup;
    lookup.present = true;
    TableFile file;
    std::string failure = file.open(path, kMaxManifestBytes);
    std::string text;
    if (failure.empty() && !(failure = file.readAll(text)).empty()) failure = path + ": " + failure;
    if (failure.empty() && !(failure = readManifest(text, lookup.manifest)).empty()) failure = path + ": " + failure;
    lookup.failure = failure;
    return lookup;
}

std::string manifestTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

}  // namespace casemix
