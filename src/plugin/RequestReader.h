#pragma once
// Turns the request text into a spell record with its episode records as
// the text is parsed: the parser's events fill the records directly, with
// no document of the request in between.

#include <rapidjson/reader.h>

#include <cstddef>
#include <string_view>

#include "plugin/GroupingRequest.h"
#include "records/Records.h"

namespace casemix {

class RequestReader : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, RequestReader> {
public:
    // Copies requestText into text (room for its size + 1), parses it there
    // in place and fills spell and request from it; text must outlive both.
    // False when the request cannot be grouped at all (not JSON, not an
    // object, no string "Group", no object "Spell"): it then gets the empty
    // answer. Of a top-level name given more than once only the first
    // member counts.
    static bool read(std::string_view requestText, char* text, SpellRecord& spell, GroupingRequest& request);

    // The parser's events.
    bool StartObject();
    bool EndObject(rapidjson::SizeType);
    bool StartArray();
    bool EndArray(rapidjson::SizeType);
    bool Key(const char* text, rapidjson::SizeType length, bool);
    bool String(const char* text, rapidjson::SizeType length, bool);
    // Numbers, booleans and nulls.
    bool Default();

private:
    // What an open object or array of the request is to the reader.
    enum class Place {
        Root,      // the request object
        Spell,     // its first "Spell" object
        Episodes,  // an array of the spell named "Episodes..."
        Episode,   // an object element of such an array
        Items,     // an array item of the spell or an episode
        Names,     // the first "ExtraSpellItems" or "ExtraEpisodeItems" array
    };
    // What the member whose value comes next is.
    enum class Member { Ignored, Group, Spell, ExtraSpellItems, ExtraEpisodeItems, Item, Episodes };

    struct Level {
        Level() = default;
        explicit Level(Place at, EpisodeRecord* items = nullptr, std::string_view itemName = {},
                       ItemNames* extraNames = nullptr)
            : place(at), record(items), name(itemName), names(extraNames) {}

        Place place = Place::Root;
        EpisodeRecord* record = nullptr;  // whose items the object or the array item holds
        Member member = Member::Ignored;  // of an object: the member whose value comes next
        std::string_view name;            // that member's name, or the array item's
        TextList* list = nullptr;         // an array item, once it has a string element
        ItemNames* names = nullptr;       // the extra items being read
    };

    enum class Outcome { Read, Rejected, TooDeep };

    RequestReader(SpellRecord& spell, GroupingRequest& request, bool mayHoldNul, size_t depthLimit)
        : spell_(spell), request_(request), mayHoldNul_(mayHoldNul), depthLimit_(depthLimit) {}

    template <unsigned parseFlags>
    static Outcome parse(std::string_view requestText, char* text, SpellRecord& spell, GroupingRequest& request,
                         bool mayHoldNul, size_t depthLimit);

    // A JSON string's text up to its first NUL: the host's texts are C strings.
    std::string_view textOf(const char* text, size_t length) const {
        return mayHoldNul_ ? cutAtNul(text, length) : std::string_view(text, length);
    }
    static std::string_view cutAtNul(const char* text, size_t length);
    Level& top() { return levels_[depth_ - 1]; }
    bool open(const Level& level);
    // A container the reader has no use for is skipped whole.
    bool ignoreContainer() {
        ++ignored_;
        return true;
    }
    // Stops the parse of a request nested deeper than the limit.
    bool withinDepth() {
        if (depth_ + ignored_ < depthLimit_) return true;
        tooDeep_ = true;
        return false;
    }

    SpellRecord& spell_;
    GroupingRequest& request_;
    bool mayHoldNul_;
    size_t depthLimit_;
    bool tooDeep_ = false;
    bool groupFound_ = false, spellFound_ = false, extraSpellFound_ = false, extraEpisodeFound_ = false;
    bool groupValid_ = false, spellValid_ = false;
    // The open containers from the outermost one the reader ignores; they may nest deeply.
    size_t ignored_ = 0;
    static constexpr size_t kDepth = 5;  // request, spell, episodes, episode, array item
    Level levels_[kDepth];
    size_t depth_ = 0;
};

}  // namespace casemix
