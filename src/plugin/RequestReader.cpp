#include "plugin/RequestReader.h"

#include <cstring>

namespace casemix {
namespace {

// A JSON string's text up to its first NUL: the host's texts are C strings.
std::string_view textOf(const rapidjson::Value& string) {
    const char* text = string.GetString();
    const size_t length = string.GetStringLength();
    const void* nul = std::memchr(text, '\0', length);
    return {text, nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : length};
}

constexpr std::string_view kEpisodesPrefix = "Episodes";

// The first member whose name, up to its first NUL, is name; nullptr when none.
const rapidjson::Value* findMember(const rapidjson::Value& object, std::string_view name) {
    for (const auto& member : object.GetObject())
        if (textOf(member.name) == name) return &member.value;
    return nullptr;
}

}  // namespace

bool RequestReader::read(char* text, rapidjson::Document& document, SpellRecord& spell,
                         GroupingRequest& request) {
    // Iterative parsing keeps a deeply nested request off the call stack;
    // parsing in place saves copying every text of the request.
    document.ParseInsitu<rapidjson::kParseIterativeFlag>(text);
    if (document.HasParseError() || !document.IsObject()) return false;
    const rapidjson::Value* group = findMember(document, "Group");
    if (!group || !group->IsString()) return false;
    const rapidjson::Value* spellObject = findMember(document, "Spell");
    if (!spellObject || !spellObject->IsObject()) return false;

    request.group = textOf(*group);
    readSpell(*spellObject, spell);
    readItemNames(document, "ExtraSpellItems", request.extraSpellItems);
    readItemNames(document, "ExtraEpisodeItems", request.extraEpisodeItems);
    return true;
}

void RequestReader::readSpell(const rapidjson::Value& spellObject, SpellRecord& spell) {
    for (const auto& member : spellObject.GetObject()) {
        const std::string_view name = textOf(member.name);
        if (name.starts_with(kEpisodesPrefix)) {
            if (member.value.IsArray()) readEpisodes(member.value, spell);
            continue;
        }
        readItem(name, member.value, spell);
    }
}

void RequestReader::readEpisodes(const rapidjson::Value& episodes, SpellRecord& spell) {
    spell.episodes.reserve(spell.episodes.size() + episodes.Size());
    for (const auto& element : episodes.GetArray()) {
        if (!element.IsObject()) continue;
        EpisodeRecord& episode = spell.episodes.emplace_back();
        for (const auto& member : element.GetObject()) readItem(textOf(member.name), member.value, episode);
    }
}

void RequestReader::readItem(std::string_view name, const rapidjson::Value& value, EpisodeRecord& record) {
    if (value.IsString()) {
        record.setValue(name, std::string(textOf(value)));
        return;
    }
    if (!value.IsArray()) return;
    // An array without a string element leaves the item absent.
    TextList* list = nullptr;
    for (const auto& element : value.GetArray()) {
        if (!element.IsString()) continue;
        if (!list) list = &record.arrayRef(name);
        list->emplace_back(textOf(element));
    }
}

void RequestReader::readItemNames(const rapidjson::Value& root, const char* key, ItemNames& names) {
    const rapidjson::Value* list = findMember(root, key);
    if (!list || !list->IsArray()) return;
    for (const auto& element : list->GetArray())
        if (element.IsString()) names.push_back(textOf(element));
}

}  // namespace casemix
