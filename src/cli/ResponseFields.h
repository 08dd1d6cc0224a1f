#pragma once
// What the reports read from requests and responses: a request's mode and
// spell Id, and a response's HRGs.

#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>

namespace casemix::cli {

struct RequestKeys {
    std::string mode;     // "Group"; empty when absent or not a text
    std::string spellId;  // "Spell"."Id"; empty when absent or not a text
};

// Reads no further into the request than it must.
RequestKeys requestKeys(std::string_view request);

// The spell's HRG where the mode writes one, else each episode's, in order;
// empty for a response that is not an object.
std::vector<std::string> responseHrgs(const rapidjson::Value& response);

// The text of a member, or empty when it is absent or not a text.
std::string_view textMember(const rapidjson::Value& object, const char* name);

}  // namespace casemix::cli
