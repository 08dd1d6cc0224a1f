#include "cli/GroupingSummary.h"

#include <algorithm>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace casemix::cli {

namespace {

const rapidjson::Value* member(const rapidjson::Value& object, const char* name) {
    const auto found = object.FindMember(name);
    return found == object.MemberEnd() ? nullptr : &found->value;
}

}  // namespace

void GroupingSummary::countErrors(const rapidjson::Value& object) {
    const rapidjson::Value* errors = member(object, "Errors");
    if (errors == nullptr || !errors->IsArray()) return;
    for (const auto& error : errors->GetArray()) {
        if (!error.IsObject()) continue;
        const rapidjson::Value* message = member(error, "Message");
        if (message != nullptr && message->IsString())
            ++errors_[std::string(message->GetString(), message->GetStringLength())];
    }
}

void GroupingSummary::add(const rapidjson::Document& response, int64_t inputRecords) {
    records_ += inputRecords;
    ++spells_;
    if (!response.IsObject()) return;
    const rapidjson::Value* success = member(response, "Success");
    if (success != nullptr && success->IsBool() && success->GetBool()) ++successes_;
    countErrors(response);
    const rapidjson::Value* spellHrg = member(response, "HRG");
    if (spellHrg != nullptr && spellHrg->IsString()) ++hrgs_[spellHrg->GetString()];
    const rapidjson::Value* episodes = member(response, "Episodes");
    if (episodes == nullptr || !episodes->IsArray()) return;
    for (const auto& episode : episodes->GetArray()) {
        ++episodes_;
        if (!episode.IsObject()) continue;
        countErrors(episode);
        const rapidjson::Value* hrg = member(episode, "HRG");
        if (spellHrg == nullptr && hrg != nullptr && hrg->IsString()) ++hrgs_[hrg->GetString()];
    }
}

void GroupingSummary::merge(const GroupingSummary& other) {
    records_ += other.records_;
    spells_ += other.spells_;
    episodes_ += other.episodes_;
    successes_ += other.successes_;
    rejected_ += other.rejected_;
    for (const auto& [message, count] : other.errors_) errors_[message] += count;
    for (const auto& [hrg, count] : other.hrgs_) hrgs_[hrg] += count;
}

std::vector<std::pair<std::string, int64_t>> GroupingSummary::topHrgs() const {
    std::vector<std::pair<std::string, int64_t>> ranked(hrgs_.begin(), hrgs_.end());
    // Most frequent first; equal counts in HRG order, so the list is stable.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (ranked.size() > kTopHrgs) ranked.resize(kTopHrgs);
    return ranked;
}

void GroupingSummary::writeText(FILE* out) const {
    std::fprintf(out, "records: %lld, spells: %lld, episodes: %lld, successes: %lld, rejected rows: %lld\n",
                 static_cast<long long>(records_), static_cast<long long>(spells_), static_cast<long long>(episodes_),
                 static_cast<long long>(successes_), static_cast<long long>(rejected_));
    if (!errors_.empty()) std::fprintf(out, "error entries by message:\n");
    for (const auto& [message, count] : errors_)
        std::fprintf(out, "  %10lld  %s\n", static_cast<long long>(count), message.c_str());
    const auto ranked = topHrgs();
    if (!ranked.empty()) std::fprintf(out, "most frequent HRGs:\n");
    for (const auto& [hrg, count] : ranked)
        std::fprintf(out, "  %10lld  %s\n", static_cast<long long>(count), hrg.c_str());
}

std::string GroupingSummary::json() const {
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    writer.StartObject();
    writer.Key("records");
    writer.Int64(records_);
    writer.Key("spells");
    writer.Int64(spells_);
    writer.Key("episodes");
    writer.Int64(episodes_);
    writer.Key("successes");
    writer.Int64(successes_);
    writer.Key("rejectedRows");
    writer.Int64(rejected_);
    writer.Key("errors");
    writer.StartObject();
    for (const auto& [message, count] : errors_) {
        writer.Key(message.data(), static_cast<rapidjson::SizeType>(message.size()));
        writer.Int64(count);
    }
    writer.EndObject();
    writer.Key("topHrgs");
    writer.StartArray();
    for (const auto& [hrg, count] : topHrgs()) {
        writer.StartObject();
        writer.Key("HRG");
        writer.String(hrg.data(), static_cast<rapidjson::SizeType>(hrg.size()));
        writer.Key("count");
        writer.Int64(count);
        writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
    return std::string(text.GetString(), text.GetSize()) + "\n";
}

}  // namespace casemix::cli
