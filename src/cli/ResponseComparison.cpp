#include "cli/ResponseComparison.h"

#include <algorithm>

#include "cli/ResponseFields.h"

namespace casemix::cli {

namespace {

const rapidjson::Value kAbsent;

const rapidjson::Value& member(const rapidjson::Value& object, const char* name) {
    if (!object.IsObject()) return kAbsent;
    const auto found = object.FindMember(name);
    return found == object.MemberEnd() ? kAbsent : found->value;
}

const rapidjson::Value& episode(const rapidjson::Value& response, size_t index) {
    const rapidjson::Value& episodes = member(response, "Episodes");
    return episodes.IsArray() && index < episodes.Size() ? episodes[static_cast<rapidjson::SizeType>(index)] : kAbsent;
}

size_t episodeCount(const rapidjson::Value& response) {
    const rapidjson::Value& episodes = member(response, "Episodes");
    return episodes.IsArray() ? episodes.Size() : 0;
}

// Whether any of the members differs, on the spell or on any episode.
bool differsIn(const rapidjson::Value& before, const rapidjson::Value& after, std::initializer_list<const char*> names) {
    const size_t episodes = std::max(episodeCount(before), episodeCount(after));
    for (const char* name : names) {
        if (member(before, name) != member(after, name)) return true;
        for (size_t i = 0; i < episodes; ++i)
            if (member(episode(before, i), name) != member(episode(after, i), name)) return true;
    }
    return false;
}

}  // namespace

const char* changeKindName(ChangeKind kind) {
    static constexpr const char* kNames[kChangeKinds] = {"HRG", "Success", "TrimpointOrExcessBeddays",
                                                         "UnbundledHRG", "Errors", "OtherOnly"};
    return kNames[static_cast<size_t>(kind)];
}

const char* changeKindLabel(ChangeKind kind) {
    static constexpr const char* kLabels[kChangeKinds] = {"HRG changed", "success changed",
                                                          "trim point or excess bed days changed",
                                                          "unbundled HRGs changed", "errors changed",
                                                          "other outputs only"};
    return kLabels[static_cast<size_t>(kind)];
}

ResponseDifference compareResponses(const rapidjson::Value& before, const rapidjson::Value& after, bool textsDiffer) {
    ResponseDifference difference;
    std::vector<std::string> olds = responseHrgs(before), news = responseHrgs(after);
    const size_t pairs = std::max(olds.size(), news.size());
    olds.resize(pairs);
    news.resize(pairs);
    for (size_t i = 0; i < pairs; ++i) difference.hrgPairs.emplace_back(olds[i], news[i]);
    difference.changed = textsDiffer;
    if (!textsDiffer) return difference;

    auto& kinds = difference.kinds;
    // An episode's HRG counts too, also where the spell's stays the same.
    kinds[static_cast<size_t>(ChangeKind::Hrg)] = olds != news || differsIn(before, after, {"HRG"});
    kinds[static_cast<size_t>(ChangeKind::Success)] = member(before, "Success") != member(after, "Success");
    kinds[static_cast<size_t>(ChangeKind::TrimpointOrExcess)] =
        differsIn(before, after, {"SpellTrimpoint", "SpellExcessBeddays", "Trimpoint", "ExcessBeddays"});
    kinds[static_cast<size_t>(ChangeKind::Unbundled)] = differsIn(before, after, {"UnbundledHRG"});
    kinds[static_cast<size_t>(ChangeKind::Errors)] = differsIn(before, after, {"Errors"});
    kinds[static_cast<size_t>(ChangeKind::OtherOnly)] = std::none_of(kinds.begin(), kinds.end(), [](bool kind) { return kind; });
    return difference;
}

void ComparisonTally::add(const std::string& mode, const ResponseDifference& difference, int64_t records) {
    ModeComparison& counts = modes_[mode];
    counts.records += records;
    ++counts.spells;
    if (difference.changed) ++counts.changed;
    for (size_t kind = 0; kind < kChangeKinds; ++kind) counts.kinds[kind] += difference.kinds[kind] ? 1 : 0;
    for (const auto& pair : difference.hrgPairs) ++counts.matrix[pair];
}

namespace {

void addInto(ModeComparison& mine, const ModeComparison& theirs) {
    mine.records += theirs.records;
    mine.spells += theirs.spells;
    mine.changed += theirs.changed;
    for (size_t kind = 0; kind < kChangeKinds; ++kind) mine.kinds[kind] += theirs.kinds[kind];
    for (const auto& [pair, count] : theirs.matrix) mine.matrix[pair] += count;
}

}  // namespace

void ComparisonTally::merge(const ComparisonTally& other) {
    for (const auto& [mode, theirs] : other.modes_) addInto(modes_[mode], theirs);
}

ModeComparison ComparisonTally::total() const {
    ModeComparison all;
    for (const auto& [mode, counts] : modes_) addInto(all, counts);
    return all;
}

std::vector<std::pair<std::pair<std::string, std::string>, int64_t>> rankedMatrix(
    const std::map<std::pair<std::string, std::string>, int64_t>& matrix) {
    std::vector<std::pair<std::pair<std::string, std::string>, int64_t>> list(matrix.begin(), matrix.end());
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return list;
}

}  // namespace casemix::cli
