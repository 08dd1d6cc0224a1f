#include "plugin/RequestReader.h"

#include <cstring>

namespace casemix {
namespace {

constexpr std::string_view kEpisodesPrefix = "Episodes";
constexpr std::string_view kNulEscape = "\\u0000";

}  // namespace

std::string_view RequestReader::textOf(const rapidjson::Value& string) const {
    const char* text = string.GetString();
    const size_t length = string.GetStringLength();
    if (!mayHoldNul_) return {text, length};
    const void* nul = std::memchr(text, '\0', length);
    return {text, nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : length};
}

// The first member whose name, up to its first NUL, is name; nullptr when none.
const rapidjson::Value* RequestReader::findMember(const rapidjson::Value& object, std::string_view name) const {
    for (const auto& member : object.GetObject())
        if (textOf(member.name) == name) return &member.value;
    return nullptr;
}

bool RequestReader::read(char* text, RequestDocument& document, SpellRecord& spell, GroupingRequest& request) {
    // Looked for before parsing in place overwrites the escapes; an escaped
    // reverse solidus before "u0000" only costs the search.
    const RequestReader reader(std::string_view(text).find(kNulEscape) != std::string_view::npos);
    // Iterative parsing keeps a deeply nested request off the call stack;
    // parsing in place saves copying every text of the request.
    document.ParseInsitu<rapidjson::kParseIterativeFlag>(text);
    if (document.HasParseError() || !document.IsObject()) return false;
    const rapidjson::Value* group = reader.findMember(document, "Group");
    if (!group || !group->IsString()) return false;
    const rapidjson::Value* spellObject = reader.findMember(document, "Spell");
    if (!spellObject || !spellObject->IsObject()) return false;

    request.group = reader.textOf(*group);
    reader.readSpell(*spellObject, spell);
    reader.readItemNames(document, "ExtraSpellItems", request.extraSpellItems);
    reader.readItemNames(document, "ExtraEpisodeItems", request.extraEpisodeItems);
    return true;
}

void RequestReader::readSpell(const rapidjson::Value& spellObject, SpellRecord& spell) const {
    for (const auto& member : spellObject.GetObject()) {
        const std::string_view name = textOf(member.name);
        if (name.starts_with(kEpisodesPrefix)) {
            if (member.value.IsArray()) readEpisodes(member.value, spell);
            continue;
        }
        readItem(name, member.value, spell);
    }
}

void RequestReader::readEpisodes(const rapidjson::Value& episodes, SpellRecord& spell) const {
    spell.episodes.reserve(spell.episodes.size() + episodes.Size());
    for (const auto& element : episodes.GetArray()) {
        if (!element.IsObject()) continue;
        EpisodeRecord& episode = spell.episodes.emplace_back();
        for (const auto& member : element.GetObject()) readItem(textOf(member.name), member.value, episode);
    }
}

void RequestReader::readItem(std::string_view name, const rapidjson::Value& value, EpisodeRecord& record) const {
    if (value.IsString()) {
        // Made from the parsed text in place, without a string in between; a
        // later member of the same name overwrites an earlier one.
        const std::string_view text = textOf(value);
        if (auto [item, added] = record.values.try_emplace(name, text); !added) item->second.assign(text);
        return;
    }
    if (!value.IsArray()) return;
    // An array without a string element leaves the item absent.
    TextList* list = nullptr;
    for (const auto& element : value.GetArray()) {
        if (!element.IsString()) continue;
        if (!list) {
            list = &record.arrayRef(name);
            list->reserve(list->size() + value.Size());
        }
        list->emplace_back(textOf(element));
    }
}

void RequestReader::readItemNames(const rapidjson::Value& root, const char* key, ItemNames& names) const {
    const rapidjson::Value* list = findMember(root, key);
    if (!list || !list->IsArray()) return;
    for (const auto& element : list->GetArray())
        if (element.IsString()) names.push_back(textOf(element));
}

}  // namespace casemix
