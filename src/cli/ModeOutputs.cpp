#include "cli/ModeOutputs.h"

#include <strings.h>

#include "cli/ResponseBuffer.h"

namespace casemix::cli {

namespace {

const char* nameOf(const rapidjson::Value& object) {
    if (!object.IsObject()) return nullptr;
    const auto name = object.FindMember("Name");
    return name != object.MemberEnd() && name->value.IsString() ? name->value.GetString() : nullptr;
}

template <typename Take>
void eachField(const rapidjson::Value& mode, const char* list, Take take) {
    const auto fields = mode.FindMember(list);
    if (fields == mode.MemberEnd() || !fields->value.IsArray()) return;
    for (const auto& field : fields->value.GetArray()) {
        const char* name = nameOf(field);
        if (name != nullptr) take(field, std::string(name));
    }
}

void collectOutputs(const rapidjson::Value& mode, const char* list, std::vector<std::string>& names) {
    eachField(mode, list, [&](const rapidjson::Value&, std::string name) {
        if (name != "Id" && name != "Errors") names.push_back(std::move(name));
    });
}

void collectInputs(const rapidjson::Value& mode, const char* list, ModeInputs& inputs) {
    eachField(mode, list, [&](const rapidjson::Value& field, std::string name) {
        const auto type = field.FindMember("Type");
        const bool isArray = type != field.MemberEnd() && type->value.IsString() &&
                             std::string(type->value.GetString()).ends_with("array");
        (isArray ? inputs.arrays : inputs.items).push_back(std::move(name));
    });
}

}  // namespace

bool SchemaModes::read(const PluginLibrary& plugin) {
    ResponseBuffer buffer;
    return parse(buffer.schema(plugin).text);
}

bool SchemaModes::read(const Grouper& grouper) { return parse(grouper.schema()); }

bool SchemaModes::parse(std::string_view text) {
    modes_ = nullptr;
    schema_.Parse(text.data(), text.size());
    if (schema_.HasParseError() || !schema_.IsObject()) return false;
    const auto spellEpisode = schema_.FindMember("SpellEpisode");
    if (spellEpisode == schema_.MemberEnd() || !spellEpisode->value.IsObject()) return false;
    const auto modes = spellEpisode->value.FindMember("Modes");
    if (modes == spellEpisode->value.MemberEnd() || !modes->value.IsArray()) return false;
    modes_ = &modes->value;
    return true;
}

std::vector<std::string> SchemaModes::names() const {
    std::vector<std::string> names;
    if (modes_ == nullptr) return names;
    for (const auto& mode : modes_->GetArray())
        if (const char* name = nameOf(mode)) names.emplace_back(name);
    return names;
}

std::string SchemaModes::find(const std::string& mode) const {
    for (const std::string& name : names())
        if (strcasecmp(name.c_str(), mode.c_str()) == 0) return name;
    return "";
}

const rapidjson::Value* SchemaModes::entry(const std::string& mode) const {
    if (modes_ == nullptr) return nullptr;
    for (const auto& entry : modes_->GetArray()) {
        const char* name = nameOf(entry);
        if (name != nullptr && mode == name) return &entry;
    }
    return nullptr;
}

ModeOutputs SchemaModes::outputs(const std::string& mode) const {
    ModeOutputs outputs;
    const rapidjson::Value* found = entry(mode);
    if (found == nullptr) return outputs;
    const auto hide = found->FindMember("HideSpellOutput");
    const bool hidden = hide != found->MemberEnd() && hide->value.IsBool() && hide->value.GetBool();
    if (!hidden) collectOutputs(*found, "OutputSpellFields", outputs.spellFields);
    collectOutputs(*found, "OutputEpisodeFields", outputs.episodeFields);
    return outputs;
}

ModeInputs SchemaModes::inputs(const std::string& mode) const {
    ModeInputs inputs;
    const rapidjson::Value* found = entry(mode);
    if (found == nullptr) return inputs;
    collectInputs(*found, "InputSpellFields", inputs);
    collectInputs(*found, "InputEpisodeFields", inputs);
    return inputs;
}

}  // namespace casemix::cli
