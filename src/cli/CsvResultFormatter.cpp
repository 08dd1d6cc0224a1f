#include "cli/CsvResultFormatter.h"

#include <rapidjson/document.h>

namespace casemix::cli {

namespace {

const rapidjson::Value* member(const rapidjson::Value& object, const std::string& name) {
    if (!object.IsObject()) return nullptr;
    const auto found = object.FindMember(rapidjson::StringRef(name.data(), name.size()));
    return found == object.MemberEnd() ? nullptr : &found->value;
}

// A string item as it stands, an array's strings joined with ";"; absent is empty.
std::string itemText(const rapidjson::Value* value) {
    std::string text;
    if (value == nullptr) return text;
    if (value->IsString()) return std::string(value->GetString(), value->GetStringLength());
    if (!value->IsArray()) return text;
    bool first = true;
    for (const auto& element : value->GetArray()) {
        if (!first) text.push_back(';');
        first = false;
        if (element.IsString()) text.append(element.GetString(), element.GetStringLength());
    }
    return text;
}

// Each error entry as "FIELD: message (value)", the value only where there
// is one, joined with ";".
std::string errorEntries(const rapidjson::Value& object) {
    std::string text;
    const rapidjson::Value* errors = member(object, "Errors");
    if (errors == nullptr || !errors->IsArray()) return text;
    for (const auto& error : errors->GetArray()) {
        const std::string field = itemText(member(error, "Field"));
        const std::string message = itemText(member(error, "Message"));
        const std::string value = itemText(member(error, "Value"));
        if (field.empty() && message.empty()) continue;
        if (!text.empty()) text.push_back(';');
        if (!field.empty()) text.append(field).append(": ");
        text.append(message);
        if (!value.empty()) text.append(" (").append(value).append(")");
    }
    return text;
}

std::string successText(const rapidjson::Value& object) {
    const rapidjson::Value* success = member(object, "Success");
    return success != nullptr && success->IsBool() && success->GetBool() ? "true" : "false";
}

}  // namespace

void appendCsvCell(std::string_view cell, std::string& out) {
    if (cell.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(cell);
        return;
    }
    out.push_back('"');
    for (const char c : cell) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

void CsvResultFormatter::header(std::string& out) const {
    appendCsvCell(keyColumn_, out);
    out.append(",Id,Success");
    for (const std::string& field : outputs_.episodeFields) {
        out.push_back(',');
        appendCsvCell(field, out);
    }
    out.append(",Spell.Success");
    for (const std::string& field : outputs_.spellFields) {
        out.append(",Spell.");
        appendCsvCell(field, out);
    }
    out.append(",Errors,SpellErrors\n");
}

void CsvResultFormatter::format(std::string_view response, const std::string& key, std::string& out) const {
    static const rapidjson::Value kNoEpisode(rapidjson::kObjectType);
    rapidjson::Document parsed;
    parsed.Parse(response.data(), response.size());
    const std::string spellErrors = errorEntries(parsed);
    const std::string spellSuccess = successText(parsed);
    const auto row = [&](const rapidjson::Value& episode) {
        appendCsvCell(key, out);
        out.push_back(',');
        appendCsvCell(itemText(member(episode, "Id")), out);
        out.push_back(',');
        out.append(&episode == &kNoEpisode ? successText(parsed) : successText(episode));
        for (const std::string& field : outputs_.episodeFields) {
            out.push_back(',');
            appendCsvCell(itemText(member(episode, field)), out);
        }
        out.push_back(',');
        out.append(spellSuccess);
        for (const std::string& field : outputs_.spellFields) {
            out.push_back(',');
            appendCsvCell(itemText(member(parsed, field)), out);
        }
        out.push_back(',');
        appendCsvCell(errorEntries(episode), out);
        out.push_back(',');
        appendCsvCell(spellErrors, out);
        out.push_back('\n');
    };
    const rapidjson::Value* episodes = member(parsed, "Episodes");
    if (episodes == nullptr || !episodes->IsArray() || episodes->Empty()) {
        row(kNoEpisode);
        return;
    }
    for (const auto& episode : episodes->GetArray()) row(episode);
}

}  // namespace casemix::cli
