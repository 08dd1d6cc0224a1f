#include "cli/RunProfile.h"

#include <charconv>

#include "cli/ResponseFields.h"

namespace casemix::cli {

namespace {

bool wholeNumber(std::string_view text, int64_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

template <size_t N>
void countInBin(const std::array<Bin, N>& bins, std::array<int64_t, N>& counts, int64_t value) {
    for (size_t i = 0; i < N; ++i)
        if (value >= bins[i].low && value <= bins[i].high) ++counts[i];
}

const rapidjson::Value* arrayMember(const rapidjson::Value& object, const char* name) {
    if (!object.IsObject()) return nullptr;
    const auto found = object.FindMember(name);
    return found != object.MemberEnd() && found->value.IsArray() ? &found->value : nullptr;
}

}  // namespace

void RunProfile::add(std::string_view mode, std::string_view response, int64_t records) {
    rapidjson::Document document;
    document.Parse(response.data(), response.size());
    if (!document.HasParseError()) return add(mode, static_cast<const rapidjson::Value&>(document), records);
    const rapidjson::Value none;
    add(mode, none, records);
}

void RunProfile::add(std::string_view mode, const rapidjson::Value& response, int64_t records) {
    ModeCounts& counts = modes_[std::string(mode)];
    counts.records += records;
    ++counts.spells;
    if (!response.IsObject()) return;
    const auto success = response.FindMember("Success");
    if (success != response.MemberEnd() && success->value.IsTrue()) ++counts.successes;

    for (const std::string& hrg : responseHrgs(response)) {
        ++hrgs_[hrg];
        ++chapters_[hrg.empty() ? std::string() : hrg.substr(0, 1)];
    }

    const rapidjson::Value* episodes = arrayMember(response, "Episodes");
    const auto countErrors = [&](const rapidjson::Value& holder) {
        if (const rapidjson::Value* errors = arrayMember(holder, "Errors"))
            for (const auto& error : errors->GetArray())
                ++errors_[{std::string(textMember(error, "Field")), std::string(textMember(error, "Message"))}];
    };
    countErrors(response);
    if (episodes != nullptr)
        for (const auto& episode : episodes->GetArray()) countErrors(episode);

    // A spell's flag where the mode writes one, else each episode's.
    if (response.HasMember("GroupingMethodFlag")) {
        ++flags_[std::string(textMember(response, "GroupingMethodFlag"))];
    } else if (episodes != nullptr) {
        for (const auto& episode : episodes->GetArray())
            if (episode.IsObject() && episode.HasMember("GroupingMethodFlag"))
                ++flags_[std::string(textMember(episode, "GroupingMethodFlag"))];
    }

    int64_t stay = 0, trimpoint = 0, excess = 0;
    if (wholeNumber(textMember(response, "SpellReportingEpiDur"), stay) &&
        wholeNumber(textMember(response, "SpellTrimpoint"), trimpoint))
        countInBin(kStayBins, stay_, stay - trimpoint);
    if (wholeNumber(textMember(response, "SpellExcessBeddays"), excess)) countInBin(kExcessBins, excess_, excess);
}

void RunProfile::merge(const RunProfile& other) {
    for (const auto& [mode, counts] : other.modes_) {
        ModeCounts& mine = modes_[mode];
        mine.records += counts.records;
        mine.spells += counts.spells;
        mine.successes += counts.successes;
    }
    for (const auto& [hrg, count] : other.hrgs_) hrgs_[hrg] += count;
    for (const auto& [chapter, count] : other.chapters_) chapters_[chapter] += count;
    for (const auto& [error, count] : other.errors_) errors_[error] += count;
    for (const auto& [flag, count] : other.flags_) flags_[flag] += count;
    for (size_t i = 0; i < stay_.size(); ++i) stay_[i] += other.stay_[i];
    for (size_t i = 0; i < excess_.size(); ++i) excess_[i] += other.excess_[i];
}

ModeCounts RunProfile::total() const {
    ModeCounts sum;
    for (const auto& [mode, counts] : modes_) {
        sum.records += counts.records;
        sum.spells += counts.spells;
        sum.successes += counts.successes;
    }
    return sum;
}

}  // namespace casemix::cli
