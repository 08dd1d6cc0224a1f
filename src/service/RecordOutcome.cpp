#include "service/RecordOutcome.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "service/ServiceMetrics.h"
#include "service/TableSets.h"

namespace casemix::service {

namespace {

// Stops the reading at the first value of a top-level "Group" member.
class GroupFinder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, GroupFinder> {
public:
    bool Default() { return !atGroup(); }
    bool String(const char* text, rapidjson::SizeType length, bool) {
        if (atGroup()) {
            mode.assign(text, length);
            return false;
        }
        return true;
    }
    bool Key(const char* text, rapidjson::SizeType length, bool) {
        groupNext_ = depth_ == 1 && std::string_view(text, length) == "Group";
        return true;
    }
    bool StartObject() { return enter(); }
    bool EndObject(rapidjson::SizeType) { return leave(); }
    bool StartArray() { return enter(); }
    bool EndArray(rapidjson::SizeType) { return leave(); }

    std::string mode;

private:
    bool atGroup() const { return groupNext_ && depth_ == 1; }
    bool enter() {
        if (atGroup()) return false;
        ++depth_;
        return true;
    }
    bool leave() {
        --depth_;
        return true;
    }
    int depth_ = 0;
    bool groupNext_ = false;
};

}  // namespace

std::string requestedMode(std::string_view request) {
    GroupFinder finder;
    rapidjson::MemoryStream stream(request.data(), request.size());
    rapidjson::Reader reader;
    reader.Parse<rapidjson::kParseStopWhenDoneFlag>(stream, finder);
    return finder.mode;
}

void tallyRecord(std::string_view request, std::string_view response, const OpenTables& tables, RecordTally& tally) {
    if (response == "{}") {
        tally.add("invalid", false);
        return;
    }
    // The library writes "Success" first, without white space.
    const bool success = response.substr(0, 15) == R"({"Success":true)";
    const std::string mode = requestedMode(request);
    tally.add(tables.hasMode(mode) ? mode : "other", success);
}

std::string whyNotARequest(std::string_view request) {
    rapidjson::Document document;
    document.Parse(request.data(), request.size());
    if (document.HasParseError()) {
        return std::string("the body is not JSON: ") + rapidjson::GetParseError_En(document.GetParseError()) +
               " (at byte " + std::to_string(document.GetErrorOffset()) + ")";
    }
    if (!document.IsObject()) return "the body is JSON but not an object";
    if (!document.HasMember("Group")) return "the request has no \"Group\" member naming the mode";
    return "the request is not one the grouper can read";
}

}  // namespace casemix::service
