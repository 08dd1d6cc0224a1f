#pragma once
// How the responses of one request under two table sets differ, and the
// tally of a comparison run: per mode the spells whose responses changed,
// by kind of change, and the HRG migration matrix.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

namespace casemix::cli {

enum class ChangeKind : size_t { Hrg, Success, TrimpointOrExcess, Unbundled, Errors, OtherOnly };
inline constexpr size_t kChangeKinds = 6;
// "HRG", "Success", "TrimpointOrExcessBeddays", "UnbundledHRG", "Errors", "OtherOnly".
const char* changeKindName(ChangeKind kind);
// For people: "HRG changed", ...
const char* changeKindLabel(ChangeKind kind);

struct ResponseDifference {
    bool changed = false;                        // the texts differ
    std::array<bool, kChangeKinds> kinds{};      // which kinds; OtherOnly when none of the rest
    std::vector<std::pair<std::string, std::string>> hrgPairs;  // old -> new, one per HRG (see responseHrgs)
};

// Compares two responses (documents of the same request). The HRG changed
// when the spell's or any episode's did. For the matrix a spell HRG is
// paired with the spell HRG; otherwise episodes are paired in order, an
// HRG missing on one side standing as "".
ResponseDifference compareResponses(const rapidjson::Value& before, const rapidjson::Value& after, bool textsDiffer);

struct ModeComparison {
    int64_t records = 0;  // input records
    int64_t spells = 0;   // requests
    int64_t changed = 0;  // requests whose responses differ
    std::array<int64_t, kChangeKinds> kinds{};
    std::map<std::pair<std::string, std::string>, int64_t> matrix;  // (old HRG, new HRG) -> count, unchanged ones too
};

class ComparisonTally {
public:
    void add(const std::string& mode, const ResponseDifference& difference, int64_t records);
    void merge(const ComparisonTally& other);
    const std::map<std::string, ModeComparison>& modes() const { return modes_; }
    ModeComparison total() const;

private:
    std::map<std::string, ModeComparison> modes_;
};

// The matrix as a list, most frequent first (ties by old, then new HRG).
std::vector<std::pair<std::pair<std::string, std::string>, int64_t>> rankedMatrix(
    const std::map<std::pair<std::string, std::string>, int64_t>& matrix);

}  // namespace casemix::cli
