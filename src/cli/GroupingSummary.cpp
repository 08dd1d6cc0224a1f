#include "cli/GroupingSummary.h"

#include <algorithm>
#include <vector>

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace casemix::cli {

// Reads the few members of a response the summary counts. Depth 1 is the
// response object; its "Errors" and "Episodes" arrays are depth 2; an error
// or episode object depth 3; an episode's "Errors" depth 4 and their
// objects depth 5.
class ResponseTally : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, ResponseTally> {
public:
    explicit ResponseTally(GroupingSummary& summary) : summary_(summary) {}

    bool Key(const char* text, rapidjson::SizeType length, bool) {
        if (depth_ < kDepths) key_[depth_].assign(text, length);
        return true;
    }
    bool StartObject() {
        if (depth_ == 2 && inEpisodes_) ++summary_.episodes_;
        return enter();
    }
    bool EndObject(rapidjson::SizeType) {
        if ((depth_ == 3 && inSpellErrors_) || (depth_ == 5 && inEpisodeErrors_)) {
            ++summary_.errors_[field_.empty() ? message_ : field_ + ": " + message_];
            field_.clear();
            message_.clear();
        }
        return leave();
    }
    bool StartArray() {
        if (depth_ == 1) {
            inSpellErrors_ = key_[1] == "Errors";
            inEpisodes_ = key_[1] == "Episodes";
        }
        if (depth_ == 3) inEpisodeErrors_ = inEpisodes_ && key_[3] == "Errors";
        return enter();
    }
    bool EndArray(rapidjson::SizeType) {
        if (depth_ == 2) inSpellErrors_ = inEpisodes_ = false;
        if (depth_ == 4) inEpisodeErrors_ = false;
        return leave();
    }
    bool Bool(bool value) {
        if (depth_ == 1 && key_[1] == "Success" && value) ++summary_.successes_;
        return true;
    }
    bool String(const char* text, rapidjson::SizeType length, bool) {
        const bool inError = (depth_ == 3 && inSpellErrors_) || (depth_ == 5 && inEpisodeErrors_);
        if (inError && key_[depth_] == "Message") message_.assign(text, length);
        if (inError && key_[depth_] == "Field") field_.assign(text, length);
        // The spell's outputs come before its episodes, so its HRG is known by then.
        if (depth_ == 1 && key_[1] == "HRG") {
            spellHrg_ = true;
            ++summary_.hrgs_[std::string(text, length)];
        }
        if (depth_ == 3 && inEpisodes_ && !spellHrg_ && key_[3] == "HRG") ++summary_.hrgs_[std::string(text, length)];
        return true;
    }

private:
    static constexpr int kDepths = 6;
    bool enter() {
        ++depth_;
        return true;
    }
    bool leave() {
        --depth_;
        return true;
    }

    GroupingSummary& summary_;
    int depth_ = 0;
    std::string key_[kDepths];
    std::string field_, message_;  // of the error entry being read
    bool inSpellErrors_ = false, inEpisodes_ = false, inEpisodeErrors_ = false, spellHrg_ = false;
};

void GroupingSummary::add(std::string_view response, int64_t inputRecords) {
    records_ += inputRecords;
    ++spells_;
    ResponseTally tally(*this);
    rapidjson::MemoryStream stream(response.data(), response.size());
    rapidjson::Reader reader;
    reader.Parse(stream, tally);
}

void GroupingSummary::merge(const GroupingSummary& other) {
    records_ += other.records_;
    spells_ += other.spells_;
    episodes_ += other.episodes_;
    successes_ += other.successes_;
    rejected_ += other.rejected_;
    for (const auto& [kind, count] : other.faults_) faults_[kind] += count;
    for (const auto& [message, count] : other.errors_) errors_[message] += count;
    for (const auto& [hrg, count] : other.hrgs_) hrgs_[hrg] += count;
}

int64_t GroupingSummary::faults() const {
    int64_t total = 0;
    for (const auto& entry : faults_) total += entry.second;
    return total;
}

std::vector<std::pair<std::string, int64_t>> GroupingSummary::topHrgs() const {
    std::vector<std::pair<std::string, int64_t>> ranked(hrgs_.begin(), hrgs_.end());
    // Most frequent first; equal counts in HRG order, so the list is stable.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (ranked.size() > kTopHrgs) ranked.resize(kTopHrgs);
    return ranked;
}

void GroupingSummary::writeText(FILE* out) const {
    std::fprintf(out,
                 "records: %lld, spells: %lld, episodes: %lld, successes: %lld, rejected rows: %lld, "
                 "answered {} for a fault: %lld\n",
                 static_cast<long long>(records_), static_cast<long long>(spells_), static_cast<long long>(episodes_),
                 static_cast<long long>(successes_), static_cast<long long>(rejected_),
                 static_cast<long long>(faults()));
    if (!faults_.empty()) std::fprintf(out, "faults by kind:\n");
    for (const auto& [kind, count] : faults_)
        std::fprintf(out, "  %10lld  %s\n", static_cast<long long>(count), kind.c_str());
    if (!errors_.empty()) std::fprintf(out, "error entries by field and message:\n");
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
    writer.Key("faults");
    writer.Int64(faults());
    writer.Key("faultsByKind");
    writer.StartObject();
    for (const auto& [kind, count] : faults_) {
        writer.Key(kind.data(), static_cast<rapidjson::SizeType>(kind.size()));
        writer.Int64(count);
    }
    writer.EndObject();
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
