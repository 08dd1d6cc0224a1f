#include "plugin/RequestReader.h"

#include <cstring>

#include "plugin/JsonStringScan.h"

namespace casemix {
namespace {

// The request text as the parser reads it in place. With the parser's own
// stream of that kind every character of a string takes a full turn of the
// parser's loop; with this one the characters that stand for themselves are
// passed over in a tight loop of their own (below).
struct RequestText : rapidjson::GenericInsituStringStream<rapidjson::UTF8<>> {
    using GenericInsituStringStream::GenericInsituStringStream;
};

}  // namespace
}  // namespace casemix

namespace rapidjson {

template <>
struct StreamTraits<casemix::RequestText> {
    enum { copyOptimization = 1 };
};

// Passes over a string's characters up to its closing quote or next escape;
// after an escape they move back over the room it freed. The text's final
// NUL ends the run too, so the loop never leaves the text.
template <>
template <>
inline void GenericReader<UTF8<>, UTF8<>, MemoryPoolAllocator<>>::ScanCopyUnescapedString(casemix::RequestText& is,
                                                                                           casemix::RequestText& os) {
    char* from = is.src_;
    if (os.dst_ == from) {
        while (!casemix::jsontext::needsEscape(*from)) ++from;
        is.src_ = from;
        os.dst_ = from;
        return;
    }
    char* to = os.dst_;
    while (!casemix::jsontext::needsEscape(*from)) *to++ = *from++;
    is.src_ = from;
    os.dst_ = to;
}

}  // namespace rapidjson

namespace casemix {
namespace {

constexpr std::string_view kEpisodesPrefix = "Episodes";
constexpr std::string_view kNulEscape = "\\u0000";

// The parse stack's first size; it holds the parser's states of the open
// objects and arrays, and grows in the pool when needed.
constexpr size_t kParseStackSize = 1024;

// The elements an array item has room for when its first string is read;
// the parser does not tell the array's size in advance.
constexpr size_t kListRoom = 8;

// Requests are parsed in place, which saves copying every text. Shallow
// ones, as real requests are, are parsed recursively, which is quicker; a
// request nested deeper than the limit is parsed again iteratively, which
// keeps it off the call stack however deep it is.
constexpr unsigned kShallowFlags = rapidjson::kParseInsituFlag;
constexpr unsigned kDeepFlags = rapidjson::kParseInsituFlag | rapidjson::kParseIterativeFlag;
constexpr size_t kShallowDepth = 32;
constexpr size_t kNoDepthLimit = static_cast<size_t>(-1);

}  // namespace

std::string_view RequestReader::cutAtNul(const char* text, size_t length) {
    const void* nul = std::memchr(text, '\0', length);
    return {text, nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : length};
}

bool RequestReader::read(std::string_view requestText, char* text, SpellRecord& spell, GroupingRequest& request) {
    // Looked for before parsing in place overwrites the escapes; an escaped
    // reverse solidus before "u0000" only costs the search.
    const bool mayHoldNul = requestText.find(kNulEscape) != std::string_view::npos;
    const Outcome outcome = parse<kShallowFlags>(requestText, text, spell, request, mayHoldNul, kShallowDepth);
    if (outcome != Outcome::TooDeep) return outcome == Outcome::Read;
    // The first parse stopped part way: its records are emptied and the text copied afresh.
    spell.recycle();
    request = GroupingRequest();
    return parse<kDeepFlags>(requestText, text, spell, request, mayHoldNul, kNoDepthLimit) == Outcome::Read;
}

template <unsigned parseFlags>
RequestReader::Outcome RequestReader::parse(std::string_view requestText, char* text, SpellRecord& spell,
                                            GroupingRequest& request, bool mayHoldNul, size_t depthLimit) {
    std::memcpy(text, requestText.data(), requestText.size());
    text[requestText.size()] = '\0';
    RequestReader reader(spell, request, mayHoldNul, depthLimit);
    alignas(std::max_align_t) char stackChunk[2048];
    rapidjson::MemoryPoolAllocator<> stackAllocator(stackChunk, sizeof stackChunk);
    rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<>> parser(
        &stackAllocator, kParseStackSize);
    RequestText stream(text);
    parser.Parse<parseFlags>(stream, reader);
    if (reader.tooDeep_) return Outcome::TooDeep;
    return !parser.HasParseError() && reader.groupValid_ && reader.spellValid_ ? Outcome::Read : Outcome::Rejected;
}

bool RequestReader::open(const Level& level) {
    // Deeper places do not exist: an array item opens nothing.
    if (depth_ == kDepth) return ignoreContainer();
    levels_[depth_++] = level;
    return true;
}

bool RequestReader::StartObject() {
    if (!withinDepth()) return false;
    if (ignored_ > 0) return ignoreContainer();
    if (depth_ == 0) return open(Level(Place::Root));
    const Level& level = top();
    if (level.place == Place::Root && level.member == Member::Spell) {
        spellValid_ = true;
        return open(Level(Place::Spell, &spell_));
    }
    if (level.place == Place::Episodes) return open(Level(Place::Episode, &spell_.newEpisode()));
    return ignoreContainer();
}

bool RequestReader::StartArray() {
    if (!withinDepth()) return false;
    if (ignored_ > 0) return ignoreContainer();
    if (depth_ == 0) return false;  // the request is no object
    const Level& level = top();
    switch (level.place) {
        case Place::Root:
            if (level.member == Member::ExtraSpellItems)
                return open(Level(Place::Names, nullptr, {}, &request_.extraSpellItems));
            if (level.member == Member::ExtraEpisodeItems)
                return open(Level(Place::Names, nullptr, {}, &request_.extraEpisodeItems));
            break;
        case Place::Spell:
        case Place::Episode:
            if (level.member == Member::Episodes) return open(Level(Place::Episodes));
            if (level.member == Member::Item) return open(Level(Place::Items, level.record, level.name));
            break;
        default:
            break;
    }
    return ignoreContainer();
}

bool RequestReader::EndObject(rapidjson::SizeType) {
    if (ignored_ > 0)
        --ignored_;
    else
        --depth_;
    return true;
}

bool RequestReader::EndArray(rapidjson::SizeType) { return EndObject(0); }

bool RequestReader::Key(const char* text, rapidjson::SizeType length, bool) {
    if (ignored_ > 0) return true;
    Level& level = top();
    const std::string_view name = textOf(text, length);
    switch (level.place) {
        case Place::Root:
            level.member = Member::Ignored;
            if (name == "Group") {
                if (!groupFound_) level.member = Member::Group;
                groupFound_ = true;
            } else if (name == "Spell") {
                if (!spellFound_) level.member = Member::Spell;
                spellFound_ = true;
            } else if (name == "ExtraSpellItems") {
                if (!extraSpellFound_) level.member = Member::ExtraSpellItems;
                extraSpellFound_ = true;
            } else if (name == "ExtraEpisodeItems") {
                if (!extraEpisodeFound_) level.member = Member::ExtraEpisodeItems;
                extraEpisodeFound_ = true;
            }
            break;
        case Place::Spell:
            level.member = name.starts_with(kEpisodesPrefix) ? Member::Episodes : Member::Item;
            level.name = name;
            break;
        case Place::Episode:
            level.member = Member::Item;
            level.name = name;
            break;
        default:
            break;
    }
    return true;
}

bool RequestReader::String(const char* text, rapidjson::SizeType length, bool) {
    if (ignored_ > 0) return true;
    if (depth_ == 0) return false;  // the request is no object
    Level& level = top();
    const std::string_view value = textOf(text, length);
    switch (level.place) {
        case Place::Root:
            if (level.member == Member::Group) {
                request_.group = value;
                groupValid_ = true;
            }
            break;
        case Place::Spell:
        case Place::Episode:
            // A later member of the same name overwrites an earlier one.
            if (level.member == Member::Item) {
                auto [item, added] = level.record->values.try_emplace(level.name, value);
                if (!added) item->second.assign(value);
            }
            break;
        case Place::Items:
            // An array without a string element leaves the item absent.
            if (!level.list) {
                level.list = &level.record->arrayRef(level.name);
                // Room for the usual few elements at once instead of growing by doubling.
                level.list->reserve(level.list->size() + kListRoom);
            }
            level.list->emplace_back(value);
            break;
        case Place::Names:
            level.names->push_back(value);
            break;
        case Place::Episodes:
            break;
    }
    return true;
}

bool RequestReader::Default() { return ignored_ > 0 || depth_ > 0; }

}  // namespace casemix
