#pragma once
// Turns the request text into a spell record with its episode records.

#include <rapidjson/document.h>

#include "plugin/GroupingRequest.h"
#include "records/Records.h"

namespace casemix {

class RequestReader {
public:
    // Parses text in place into document and fills spell and request from
    // it; text must outlive both. False when the request cannot be grouped at
    // all (not JSON, not an object, no string "Group", no object "Spell"): it
    // then gets the empty answer.
    static bool read(char* text, rapidjson::Document& document, SpellRecord& spell, GroupingRequest& request);

private:
    static void readSpell(const rapidjson::Value& spellObject, SpellRecord& spell);
    static void readEpisodes(const rapidjson::Value& episodes, SpellRecord& spell);
    // Strings become single items, arrays lists of their string elements; anything else is ignored.
    static void readItem(std::string_view name, const rapidjson::Value& value, EpisodeRecord& record);
    static void readItemNames(const rapidjson::Value& root, const char* key, ItemNames& names);
};

}  // namespace casemix
