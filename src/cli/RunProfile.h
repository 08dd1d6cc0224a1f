#pragma once
// The figures of a grouping run that its report shows: per mode the
// records, spells and successes; the HRG mix and its chapters (first
// letters); error entries by field and message; grouping method flags; and
// for spells with a trim point, length of stay against it and excess bed
// days. One profile per worker, merged at the end.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include <rapidjson/document.h>

namespace casemix::cli {

struct ModeCounts {
    int64_t records = 0;    // input records (lines or extract rows)
    int64_t spells = 0;     // requests
    int64_t successes = 0;  // responses with "Success": true
};

// Histogram bins, each a label and an inclusive range.
struct Bin {
    const char* label;
    int64_t low, high;
};
inline constexpr std::array<Bin, 7> kStayBins = {{{"more than 5 under", INT64_MIN, -6},
                                                  {"1 to 5 under", -5, -1},
                                                  {"at the trim point", 0, 0},
                                                  {"1 to 5 over", 1, 5},
                                                  {"6 to 10 over", 6, 10},
                                                  {"11 to 20 over", 11, 20},
                                                  {"more than 20 over", 21, INT64_MAX}}};
inline constexpr std::array<Bin, 7> kExcessBins = {{{"0", INT64_MIN, 0},
                                                    {"1", 1, 1},
                                                    {"2", 2, 2},
                                                    {"3 to 5", 3, 5},
                                                    {"6 to 10", 6, 10},
                                                    {"11 to 20", 11, 20},
                                                    {"21 or more", 21, INT64_MAX}}};

class RunProfile {
public:
    // One response of a request of the mode (empty when unknown); records
    // is the number of input records the request was made of.
    void add(std::string_view mode, std::string_view response, int64_t records);
    void add(std::string_view mode, const rapidjson::Value& response, int64_t records);
    void merge(const RunProfile& other);

    const std::map<std::string, ModeCounts>& modes() const { return modes_; }
    const std::map<std::string, int64_t>& hrgs() const { return hrgs_; }
    const std::map<std::string, int64_t>& chapters() const { return chapters_; }
    const std::map<std::pair<std::string, std::string>, int64_t>& errors() const { return errors_; }
    const std::map<std::string, int64_t>& methodFlags() const { return flags_; }
    const std::array<int64_t, kStayBins.size()>& stayBins() const { return stay_; }
    const std::array<int64_t, kExcessBins.size()>& excessBins() const { return excess_; }
    ModeCounts total() const;

private:
    std::map<std::string, ModeCounts> modes_;
    std::map<std::string, int64_t> hrgs_;
    std::map<std::string, int64_t> chapters_;
    std::map<std::pair<std::string, std::string>, int64_t> errors_;  // (field, message)
    std::map<std::string, int64_t> flags_;
    std::array<int64_t, kStayBins.size()> stay_{};
    std::array<int64_t, kExcessBins.size()> excess_{};
};

}  // namespace casemix::cli
