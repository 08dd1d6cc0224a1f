#include "cli/ModeOutputs.h"

#include <rapidjson/document.h>

#include "cli/ResponseBuffer.h"

namespace casemix::cli {

namespace {

void collectNames(const rapidjson::Value& mode, const char* list, std::vector<std::string>& names) {
    const auto fields = mode.FindMember(list);
    if (fields == mode.MemberEnd() || !fields->value.IsArray()) return;
    for (const auto& field : fields->value.GetArray()) {
        if (!field.IsObject()) continue;
        const auto name = field.FindMember("Name");
        if (name == field.MemberEnd() || !name->value.IsString()) continue;
        const std::string text(name->value.GetString(), name->value.GetStringLength());
        if (text != "Id" && text != "Errors") names.push_back(text);
    }
}

}  // namespace

bool ModeOutputs::fromSchema(const PluginLibrary& plugin, const std::string& mode, ModeOutputs& outputs) {
    ResponseBuffer buffer;
    const std::string_view text = buffer.schema(plugin);
    rapidjson::Document schema;
    schema.Parse(text.data(), text.size());
    if (schema.HasParseError() || !schema.IsObject()) return false;
    const auto spellEpisode = schema.FindMember("SpellEpisode");
    if (spellEpisode == schema.MemberEnd() || !spellEpisode->value.IsObject()) return false;
    const auto modes = spellEpisode->value.FindMember("Modes");
    if (modes == spellEpisode->value.MemberEnd() || !modes->value.IsArray()) return false;
    for (const auto& entry : modes->value.GetArray()) {
        if (!entry.IsObject()) continue;
        const auto name = entry.FindMember("Name");
        if (name == entry.MemberEnd() || !name->value.IsString() || mode != name->value.GetString()) continue;
        const auto hide = entry.FindMember("HideSpellOutput");
        const bool hidden = hide != entry.MemberEnd() && hide->value.IsBool() && hide->value.GetBool();
        outputs = ModeOutputs();
        if (!hidden) collectNames(entry, "OutputSpellFields", outputs.spellFields);
        collectNames(entry, "OutputEpisodeFields", outputs.episodeFields);
        return true;
    }
    return false;
}

}  // namespace casemix::cli
