#pragma once
// Records, while one request is grouped, each step the grouping took on each
// record and the table rows that decided it, as the "Explanation" JSON
// value of casemix_explain. One recorder serves one request on one thread.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <rapidjson/document.h>

#include "plugin/ExplanationIndex.h"
#include "plugin/RequestHandler.h"
#include "rules/GroupingObserver.h"

namespace casemix {

class ExplanationRecorder : public GroupingObserver, public RequestWatcher {
public:
    explicit ExplanationRecorder(const ExplanationIndex& index);

    // The explanation as compact JSON text.
    std::string json() const;

    // RequestWatcher
    void grouping(SpellRecord& spell, const IModeProcessor& mode) override;
    void grouped(const SpellRecord& spell) override;

    // GroupingObserver
    void stepStarted(const EpisodeRecord& record, std::string_view step) override;
    void stepFinished(const EpisodeRecord& record, std::string_view step) override;
    void matchStarted(const EpisodeRecord& record, const TriggerGroupList& groups) override;
    void matchFinished(const EpisodeRecord& record, const TriggerGroupList& groups, const TriggerMatch& match) override;
    void ruleEvaluated(const Rule& rule, const RuleInput& input, bool passed) override;
    void gateEvaluated(const TriggerGroup& group, bool passed) override;
    void entryEvaluated(const TriggerGroup& group, const TriggerEntry& entry, bool passed) override;
    void fieldChecked(const EpisodeRecord& record, std::string_view field, int32_t index, const std::string* value,
                      const ValidationList* list, bool passed) override;
    void combinationTried(const EpisodeRecord& record, const std::string& code, int32_t position,
                          const CombinationEntry& row, bool passed) override;
    void codesRanked(const EpisodeRecord& record, const CodeList& ranks, const TextList& codes,
                     size_t chosen) override;
    void candidateJudged(const EpisodeRecord& record, std::string_view candidate, std::string_view verdict) override;
    void trimpointUsed(const EpisodeRecord& record, const TrimpointRecord& row) override;

private:
    using Value = rapidjson::Value;

    // Where a derived value may have come from: a value a cited row gave.
    struct Source {
        std::string value;
        Value citation;
    };
    // One step of one record while it is open.
    struct OpenStep {
        Value step;
        // The record's items when the step began, in name order (names are
        // kept by the record and never move).
        std::vector<std::pair<std::string_view, std::string>> values;
        std::vector<std::pair<std::string_view, TextList>> arrays;
        size_t errorCount = 0;
        Value trimpoint;  // the Trimpoint row the step used, if any
    };
    struct RecordLog {
        const EpisodeRecord* record = nullptr;
        std::string label;  // "Episode 1", "Spell"
        Value steps{rapidjson::kArrayType};
        bool open = false;
        OpenStep current;
        // Values the record's cited rows gave so far, the latest last: a
        // later step may choose among them.
        std::vector<Source> sources;
    };
    // The trigger list being matched: its groups' entries, to be given their verdicts.
    struct Match {
        const EpisodeRecord* record = nullptr;
        const TriggerGroupList* groups = nullptr;
        Value lookup;
        std::vector<std::vector<Value>> entries;  // by group, by entry
        std::vector<Value> gates;
        std::vector<int> gateResults;  // -1 not evaluated, 0 failed, 1 passed
        std::vector<std::vector<int>> entryResults;
    };

    RecordLog& logOf(const EpisodeRecord& record);
    // The open step of the record, opening an unnamed one when none is.
    OpenStep& stepOf(const EpisodeRecord& record);
    void addSource(const EpisodeRecord& record, const std::string& value, const Value& citation);
    void open(RecordLog& log, std::string_view step);
    void close(RecordLog& log);
    void addEvent(const EpisodeRecord& record, Value event);
    Value text(std::string_view value);
    // The rules reported since the last call, as rules of ruleSet.
    Value takeRules(const RuleSet* ruleSet);

    Value triggerCitation(const TriggerGroupList* groups, const TriggerGroup& group, const TriggerEntry& entry);
    Value ruleCitation(const Rule& rule, const std::string& ruleSet);
    Value listCitation(const CodeList& list, const std::string& code, const ListedValue& listed);
    Value ruleSetName(const RuleSet* ruleSet);

    const ExplanationIndex& index_;
    rapidjson::Document document_;
    rapidjson::Document::AllocatorType& allocator_;
    std::string mode_;
    bool attached_ = false;
    std::vector<RecordLog> logs_;
    std::unordered_map<const EpisodeRecord*, size_t> logIndex_;
    std::vector<Value> pendingRules_;
    std::vector<Match> matches_;  // nested matches are never made, but a stack costs nothing
    std::vector<std::string> finalHrgs_;  // by log
    std::vector<std::string> ids_;        // by log
    std::string outputsFrom_;             // the episode whose items are the spell's outputs
};

}  // namespace casemix
