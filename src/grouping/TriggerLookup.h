#pragma once
// What every grouping component does to turn a code into a result: tell the
// rules where the triggering code stands, look the code up among one
// component's trigger codes, and ask the engine for the first passing entry.

#include <cstdint>
#include <string>
#include <string_view>

#include "records/Records.h"
#include "reference/ReferenceDatabase.h"
#include "rules/RuleEngine.h"
#include "reference/Trigger.h"

namespace casemix {

// An error HRG is one whose first character is "U".
bool isErrorHrg(std::string_view hrg);

// Written immediately before a match: the rules that look at codes relative
// to the trigger read them.
void writeGateValues(EpisodeRecord& record, std::string_view field, int32_t position);
void writeGatePosition(EpisodeRecord& record, int32_t position);

// The same writes for the steps of one record in turn: each item is found
// (or made) at its first write and kept for the next ones.
class GateWriter {
public:
    explicit GateWriter(EpisodeRecord& record) : record_(record) {}
    void write(std::string_view field, int32_t position) {
        writeField(field);
        writePosition(position);
    }
    void writeField(std::string_view field);
    void writePosition(int32_t position);

private:
    EpisodeRecord& record_;
    std::string* field_ = nullptr;
    std::string* position_ = nullptr;
};

// The first passing entry of a trigger list; nullptr when there is no list,
// no engine, or nothing passes (the match then holds two nones).
const TriggerEntry* firstMatch(const RuleEngine* engine, const EpisodeRecord& record,
                               const TriggerCandidates& candidates, bool excludeDominantProcedure, TriggerMatch& match);

// The trigger codes of one component and code kind, matched by one engine.
class TriggerLookup {
public:
    // False (and nothing kept) when the tables hold no such component and code kind.
    bool prepare(const RuleEngine& engine, const ReferenceDatabase& database, const std::string& component,
                 const std::string& codeKind);
    void reset();
    bool prepared() const { return codes_ != nullptr; }
    const RuleEngine* engine() const { return engine_; }
    // Every trigger code with its groups; nullptr when nothing was prepared.
    const TriggerCodeMap* codes() const { return codes_; }

    // The trigger list of one code; empty when the code has none or nothing was prepared.
    TriggerCandidates find(const std::string& code) const;
    const TriggerEntry* match(const EpisodeRecord& record, const TriggerCandidates& candidates,
                              bool excludeDominantProcedure, TriggerMatch& match) const {
        return firstMatch(engine_, record, candidates, excludeDominantProcedure, match);
    }
    const TriggerEntry* match(const EpisodeRecord& record, const std::string& code, bool excludeDominantProcedure,
                              TriggerMatch& match) const {
        return firstMatch(engine_, record, find(code), excludeDominantProcedure, match);
    }

private:
    const RuleEngine* engine_ = nullptr;
    const TriggerCodeMap* codes_ = nullptr;
};

}  // namespace casemix
