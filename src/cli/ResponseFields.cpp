#include "cli/ResponseFields.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

namespace casemix::cli {

namespace {

// Depth 1 is the request object, 2 its "Spell" object. Parsing stops once
// both texts are known or the spell has ended, so an episode list is not
// read at all when the spell's Id comes first.
class RequestKeyReader : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, RequestKeyReader> {
public:
    explicit RequestKeyReader(RequestKeys& keys) : keys_(keys) {}

    bool Key(const char* text, rapidjson::SizeType length, bool) {
        if (depth_ <= 2) key_[depth_].assign(text, length);
        return true;
    }
    bool String(const char* text, rapidjson::SizeType length, bool) {
        if (depth_ == 1 && key_[1] == "Group") {
            keys_.mode.assign(text, length);
            haveMode_ = true;
        }
        if (depth_ == 2 && inSpell_ && key_[2] == "Id") {
            keys_.spellId.assign(text, length);
            haveId_ = true;
        }
        return !(haveMode_ && haveId_);
    }
    bool StartObject() {
        if (depth_ == 1 && key_[1] == "Spell") inSpell_ = true;
        ++depth_;
        return true;
    }
    bool EndObject(rapidjson::SizeType) {
        --depth_;
        if (depth_ == 1 && inSpell_) {
            inSpell_ = false;
            spellDone_ = true;
        }
        return !(spellDone_ && haveMode_);
    }
    bool StartArray() {
        ++depth_;
        return true;
    }
    bool EndArray(rapidjson::SizeType) {
        --depth_;
        return true;
    }

private:
    RequestKeys& keys_;
    int depth_ = 0;
    std::string key_[3];
    bool inSpell_ = false, spellDone_ = false, haveMode_ = false, haveId_ = false;
};

}  // namespace

RequestKeys requestKeys(std::string_view request) {
    RequestKeys keys;
    RequestKeyReader handler(keys);
    rapidjson::MemoryStream stream(request.data(), request.size());
    rapidjson::Reader reader;
    reader.Parse(stream, handler);
    return keys;
}

std::string_view textMember(const rapidjson::Value& object, const char* name) {
    if (!object.IsObject()) return {};
    const auto found = object.FindMember(name);
    if (found == object.MemberEnd() || !found->value.IsString()) return {};
    return {found->value.GetString(), found->value.GetStringLength()};
}

std::vector<std::string> responseHrgs(const rapidjson::Value& response) {
    std::vector<std::string> hrgs;
    if (!response.IsObject()) return hrgs;
    if (response.HasMember("HRG")) {
        hrgs.emplace_back(textMember(response, "HRG"));
        return hrgs;
    }
    const auto episodes = response.FindMember("Episodes");
    if (episodes == response.MemberEnd() || !episodes->value.IsArray()) return hrgs;
    for (const auto& episode : episodes->value.GetArray())
        if (episode.IsObject() && episode.HasMember("HRG")) hrgs.emplace_back(textMember(episode, "HRG"));
    return hrgs;
}

}  // namespace casemix::cli
