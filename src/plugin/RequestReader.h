#pragma once
// Turns the request text into a spell record with its episode records.

#include <rapidjson/document.h>

#include "plugin/GroupingRequest.h"
#include "records/Records.h"

namespace casemix {

// The parsed request: its values and its parse stack both come from a memory
// pool, which the request handler seeds with a buffer of its own.
using RequestDocument =
    rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<>, rapidjson::MemoryPoolAllocator<>>;

class RequestReader {
public:
    // Parses text in place into document and fills spell and request from
    // it; text must outlive both. False when the request cannot be grouped at
    // all (not JSON, not an object, no string "Group", no object "Spell"): it
    // then gets the empty answer.
    static bool read(char* text, RequestDocument& document, SpellRecord& spell, GroupingRequest& request);

private:
    explicit RequestReader(bool mayHoldNul) : mayHoldNul_(mayHoldNul) {}

    void readSpell(const rapidjson::Value& spellObject, SpellRecord& spell) const;
    void readEpisodes(const rapidjson::Value& episodes, SpellRecord& spell) const;
    // Strings become single items, arrays lists of their string elements; anything else is ignored.
    void readItem(std::string_view name, const rapidjson::Value& value, EpisodeRecord& record) const;
    void readItemNames(const rapidjson::Value& root, const char* key, ItemNames& names) const;
    const rapidjson::Value* findMember(const rapidjson::Value& object, std::string_view name) const;
    // A JSON string's text up to its first NUL: the host's texts are C strings.
    std::string_view textOf(const rapidjson::Value& string) const;

    // Whether any string of the request can hold a NUL, which only an escape
    // can put there; without one no text needs searching for it.
    bool mayHoldNul_;
};

}  // namespace casemix
