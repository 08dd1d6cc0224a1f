#include "apc/HrgChoice.h"

#include <array>

#include "grouping/TriggerLookup.h"

namespace casemix {
namespace {

struct Candidate {
    const char* item;
    const char* flag;
};
constexpr std::array<Candidate, 5> kCandidates = {
    {{"TraumaHRG", "M"}, {"BurnHRG", "B"}, {"ProcHRG", "P"}, {"ExceptHRG", "G"}, {"DiagHRG", "D"}}};

}  // namespace

void chooseHrg(EpisodeRecord& record) {
    bool chosen = false;  // then the HRG is a non-empty candidate
    if (record.errors.empty()) {
        // Reading a candidate must not create it: later steps test whether "TraumaHRG" is present.
        std::array<const std::string*, kCandidates.size()> values{};
        bool anyError = false;
        for (size_t i = 0; i < kCandidates.size(); ++i) {
            values[i] = record.findValue(kCandidates[i].item);
            anyError = anyError || (values[i] && isErrorHrg(*values[i]));
        }
        if (!anyError) {
            for (size_t i = 0; i < kCandidates.size(); ++i) {
                if (!values[i] || values[i]->empty()) continue;
                record.setValue("HRG", *values[i]);
                record.setValue("GroupingMethodFlag", kCandidates[i].flag);
                chosen = true;
                break;
            }
        }
    }
    if (chosen) return;
    const std::string* hrg = record.findValue("HRG");
    if (!hrg || hrg->empty()) markUngrouped(record);
}

void markUngrouped(EpisodeRecord& record) {
    record.setValue("HRG", kUngroupedHrg);
    record.setValue("GroupingMethodFlag", "U");
}

bool isUngrouped(const EpisodeRecord& record) {
    const std::string* hrg = record.findValue("HRG");
    return hrg && *hrg == kUngroupedHrg;
}

}  // namespace casemix
