#pragma once
// Groups one paediatric critical care day: the activity code that
// "PCCHier" ranks highest is the day's dominant code, it selects the
// "PCC1" rule sets, and the first four characters of that HRG select the
// "PCC2" rule sets that refine it. Long runs of days on "XB06Z" are
// regrouped with the long-stay form of their dominant code.

#include <cstdint>
#include <string>

#include "grouping/TriggerLookup.h"
#include "records/Records.h"
#include "reference/ReferenceDatabase.h"
#include "reference/Rule.h"
#include "rules/RuleEngine.h"

namespace casemix {

class PccHierarchy {
public:
    // Needs "PCCHier", "PCC1"/"CCAC" and "PCC2"/"HRG6"; false at the first one absent.
    bool prepare(const RuleEngine& engine, const ReferenceDatabase& database);
    void reset();
    bool ready() const { return ready_; }

    // Groups the day, whose "CCAC" the caller holds as codes, and carries
    // the two runs of consecutive "XB06Z" days across the stay; false when
    // not prepared.
    bool groupDay(EpisodeRecord& day, TextList& codes, int32_t& run52, int32_t& run53) const;

private:
    // Sets "DomCC" and position to the first of codes of the highest
    // positive rank and returns the "DomCC" item; null (position untouched)
    // when no code ranks above 0.
    std::string* markDominant(EpisodeRecord& day, const TextList& codes, int32_t& position) const;
    // Writes "HRG" (and "HRG_ERROR") from the rule sets of dominant, the day's "DomCC".
    void apply(EpisodeRecord& day, const std::string& dominant, int32_t position) const;
    // One run: its day is counted, and from the 91st day on the code is
    // replaced by its long-stay form and the day regrouped.
    // codes, hrg and dominant are the day's "CCAC", "HRG" and "DomCC".
    void extendRun(EpisodeRecord& day, TextList& codes, const std::string& hrg, const std::string& dominant,
                   int32_t& position, int32_t& run, const char* code, const char* longStayCode) const;

    const CodeList* hierarchy_ = nullptr;
    TriggerLookup activities_;
    TriggerLookup refinements_;
    bool ready_ = false;
};

}  // namespace casemix
