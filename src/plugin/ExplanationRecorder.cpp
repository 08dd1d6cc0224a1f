#include "plugin/ExplanationRecorder.h"

#include <array>

#include <algorithm>
#include <charconv>
#include <cstring>

#include "grouping/IModeProcessor.h"
#include "plugin/FixedBufferStream.h"
#include "plugin/JsonTextWriter.h"
#include "records/FieldCatalogue.h"
#include "rules/RulePositions.h"
#include "rules/RuleTests.h"

namespace casemix {
namespace {

constexpr std::array<const char*, 10> kRuleTypeNames = {
    "DataItemInList", "NestedDataItemInList", "DGVPInList", "NestedDGVPInList", "True",
    "SumListValues",  "SumDistinctValues",    "RelDataItemInList", "AllDataItemInList", "NextDataItemInList"};

// The scratch items that steps write for the rules to read; they explain nothing.
bool isScratchItem(std::string_view name) { return name == "GateTriggerField" || name == "GateTriggerPos"; }

bool isTrimpointItem(std::string_view name) {
    return name == "Trimpoint" || name == "ExcessBeddays" || name == "SpellTrimpoint" || name == "SpellExcessBeddays";
}

const char* const kUnnamedStep = "Grouping";

// Appends to a text that grows in steps, so that a character costs a store.
struct TextSink {
    std::string& text;
    size_t used = 0;
    [[gnu::always_inline]] void room(size_t more) {
        if (used + more > text.size()) [[unlikely]] grow(more);
    }
    [[gnu::noinline]] void grow(size_t more) { text.resize(std::max(text.size() * 2, used + more)); }
    [[gnu::always_inline]] void Put(char c) {
        room(1);
        text[used++] = c;
    }
    [[gnu::always_inline]] void write(const char* data, size_t length) {
        room(length);
        std::memcpy(text.data() + used, data, length);
        used += length;
    }
    // A text that needs no escape, in its quotes.
    [[gnu::always_inline]] void writeQuoted(const char* data, size_t length) {
        room(length + 2);
        char* at = text.data() + used;
        at[0] = '"';
        std::memcpy(at + 1, data, length);
        at[length + 1] = '"';
        used += length + 2;
    }
    void append(std::string_view part) { write(part.data(), part.size()); }
};

// Compact JSON of a value, with the escaping of the response's writer, which
// copies runs of plain characters whole.
void writeValue(TextSink& sink, const rapidjson::Value& value) {
    switch (value.GetType()) {
    case rapidjson::kNullType: sink.append("null"); break;
    case rapidjson::kFalseType: sink.append("false"); break;
    case rapidjson::kTrueType: sink.append("true"); break;
    case rapidjson::kStringType:
        jsontext::writeString(sink, std::string_view(value.GetString(), value.GetStringLength()));
        break;
    case rapidjson::kNumberType: {
        char digits[24];
        const auto end = value.IsInt64()    ? std::to_chars(digits, digits + sizeof digits, value.GetInt64()).ptr
                         : value.IsUint64() ? std::to_chars(digits, digits + sizeof digits, value.GetUint64()).ptr
                                            : std::to_chars(digits, digits + sizeof digits, value.GetDouble()).ptr;
        sink.write(digits, static_cast<size_t>(end - digits));
        break;
    }
    case rapidjson::kArrayType: {
        sink.Put('[');
        bool first = true;
        for (const rapidjson::Value& element : value.GetArray()) {
            if (!first) sink.Put(',');
            first = false;
            writeValue(sink, element);
        }
        sink.Put(']');
        break;
    }
    case rapidjson::kObjectType: {
        sink.Put('{');
        bool first = true;
        for (const auto& member : value.GetObject()) {
            if (!first) sink.Put(',');
            first = false;
            jsontext::writeString(sink, std::string_view(member.name.GetString(), member.name.GetStringLength()));
            sink.Put(':');
            writeValue(sink, member.value);
        }
        sink.Put('}');
        break;
    }
    }
}

}  // namespace

ExplanationRecorder::ExplanationRecorder(const ExplanationIndex& index)
    : index_(index), allocator_(document_.GetAllocator()) {
    document_.SetObject();
}

rapidjson::Value ExplanationRecorder::text(std::string_view value) {
    return Value(value.data(), static_cast<rapidjson::SizeType>(value.size()), allocator_);
}

void ExplanationRecorder::grouping(SpellRecord& spell, const IModeProcessor& mode) {
    attached_ = true;
    mode_ = mode.modeCode();
    logs_.reserve(spell.episodes.size() + 1);
    for (size_t i = 0; i < spell.episodes.size(); ++i) {
        EpisodeRecord& episode = spell.episodes[i];
        episode.observer = this;
        logIndex_[&episode] = logs_.size();
        RecordLog& log = logs_.emplace_back();
        log.record = &episode;
        log.label = "Episode";
    }
    spell.observer = this;
    logIndex_[&spell] = logs_.size();
    RecordLog& log = logs_.emplace_back();
    log.record = &spell;
    log.label = "Spell";
}

void ExplanationRecorder::grouped(const SpellRecord& spell) {
    for (RecordLog& log : logs_)
        if (log.open) close(log);
    finalHrgs_.clear();
    ids_.clear();
    for (const RecordLog& log : logs_) {
        const EpisodeRecord* record = log.record == &spell ? spell.outputRecord : log.record;
        const std::string* hrg = record != nullptr ? record->findValue("HRG") : nullptr;
        finalHrgs_.push_back(hrg != nullptr ? *hrg : std::string());
        const std::string* id = log.record->findValue("Id");
        ids_.push_back(id != nullptr ? *id : std::string());
    }
    outputsFrom_.clear();
    for (size_t i = 0; i < spell.episodes.size(); ++i)
        if (spell.outputRecord == &spell.episodes[i]) outputsFrom_ = "Episode " + std::to_string(i + 1);
}

ExplanationRecorder::RecordLog& ExplanationRecorder::logOf(const EpisodeRecord& record) {
    const auto found = logIndex_.find(&record);
    if (found != logIndex_.end()) return logs_[found->second];
    // A record the mode made of its own: explained on its own.
    logIndex_[&record] = logs_.size();
    RecordLog& log = logs_.emplace_back();
    log.record = &record;
    log.label = "Record";
    return log;
}

ExplanationRecorder::OpenStep& ExplanationRecorder::stepOf(const EpisodeRecord& record) {
    RecordLog& log = logOf(record);
    if (!log.open) open(log, kUnnamedStep);
    return log.current;
}

void ExplanationRecorder::open(RecordLog& log, std::string_view step) {
    log.open = true;
    OpenStep& current = log.current;
    current.step.SetObject();
    current.step.AddMember("Step", text(step), allocator_);
    current.step.AddMember("Events", Value(rapidjson::kArrayType), allocator_);
    current.values.clear();
    for (const auto& [name, value] : log.record->values) current.values.emplace_back(name, value);
    current.arrays.clear();
    for (const auto& [name, elements] : log.record->arrays) current.arrays.emplace_back(name, elements);
    current.errorCount = log.record->errors.size();
    current.trimpoint.SetNull();
}

void ExplanationRecorder::close(RecordLog& log) {
    log.open = false;
    OpenStep& current = log.current;
    const EpisodeRecord& record = *log.record;
    Value derived(rapidjson::kArrayType);
    const auto from = [&](std::string_view item, std::string_view value) -> Value {
        if (isTrimpointItem(item) && !current.trimpoint.IsNull()) return Value(current.trimpoint, allocator_);
        if (value.empty()) return Value();
        for (auto source = log.sources.rbegin(); source != log.sources.rend(); ++source)
            if (source->value == value) return Value(source->citation, allocator_);
        return Value();
    };
    // Both sides are in name order, so one walk pairs them.
    auto before = current.values.begin();
    for (const auto& [name, value] : record.values) {
        // The same item has the same name text: most pairs match by address.
        while (before != current.values.end() && before->first.data() != name.data() && before->first < name) ++before;
        if (isScratchItem(name)) continue;
        const bool existed =
            before != current.values.end() && (before->first.data() == name.data() || before->first == name);
        if (existed && before->second == value) continue;
        Value item(rapidjson::kObjectType);
        item.AddMember("Item", text(name), allocator_);
        item.AddMember("Value", text(value), allocator_);
        if (existed) item.AddMember("Was", text(before->second), allocator_);
        Value source = from(name, value);
        if (!source.IsNull()) item.AddMember("From", source, allocator_);
        derived.PushBack(item, allocator_);
    }
    auto beforeArray = current.arrays.begin();
    for (const auto& [name, elements] : record.arrays) {
        while (beforeArray != current.arrays.end() && beforeArray->first < name) ++beforeArray;
        const bool existed = beforeArray != current.arrays.end() && beforeArray->first == name;
        if (existed && beforeArray->second == elements) continue;
        Value item(rapidjson::kObjectType);
        item.AddMember("Item", text(name), allocator_);
        Value list(rapidjson::kArrayType);
        for (const std::string& element : elements) list.PushBack(text(element), allocator_);
        item.AddMember("Value", list, allocator_);
        if (existed) {
            Value was(rapidjson::kArrayType);
            for (const std::string& element : beforeArray->second) was.PushBack(text(element), allocator_);
            item.AddMember("Was", was, allocator_);
        }
        derived.PushBack(item, allocator_);
    }
    Value errors(rapidjson::kArrayType);
    for (size_t i = current.errorCount; i < record.errors.size(); ++i) {
        const ErrorEntry& entry = record.errors[i];
        Value error(rapidjson::kObjectType);
        error.AddMember("Field", text(entry.field), allocator_);
        error.AddMember("Value", text(entry.value), allocator_);
        if (!entry.index.empty()) error.AddMember("Index", text(entry.index), allocator_);
        error.AddMember("Code", entry.code, allocator_);
        error.AddMember("Message", text(errorMessage(entry.code)), allocator_);
        errors.PushBack(error, allocator_);
    }
    if (record.errors.size() < current.errorCount)
        current.step.AddMember("ErrorsWithdrawn", static_cast<uint64_t>(current.errorCount - record.errors.size()),
                               allocator_);
    if (!derived.Empty()) current.step.AddMember("Derived", derived, allocator_);
    if (!errors.Empty()) current.step.AddMember("Errors", errors, allocator_);
    log.steps.PushBack(current.step, allocator_);
    current.step.SetNull();
}

void ExplanationRecorder::stepStarted(const EpisodeRecord& record, std::string_view step) {
    RecordLog& log = logOf(record);
    if (log.open) close(log);
    open(log, step);
}

void ExplanationRecorder::stepFinished(const EpisodeRecord& record, std::string_view) {
    RecordLog& log = logOf(record);
    if (log.open) close(log);
}

void ExplanationRecorder::addSource(const EpisodeRecord& record, const std::string& value, const Value& citation) {
    stepOf(record);
    logOf(record).sources.push_back(Source{value, Value(citation, allocator_)});
}

void ExplanationRecorder::addEvent(const EpisodeRecord& record, Value event) {
    stepOf(record).step["Events"].PushBack(event, allocator_);
}

rapidjson::Value ExplanationRecorder::ruleSetName(const RuleSet* ruleSet) {
    return ruleSet != nullptr ? text(ruleSet->name) : Value();
}

rapidjson::Value ExplanationRecorder::takeRules(const RuleSet* ruleSet) {
    Value rules(rapidjson::kArrayType);
    for (Value& rule : pendingRules_) {
        rule["Rule"].AddMember("RuleSet", ruleSetName(ruleSet), allocator_);
        rules.PushBack(rule, allocator_);
    }
    pendingRules_.clear();
    return rules;
}

rapidjson::Value ExplanationRecorder::listCitation(const CodeList& list, const std::string& code,
                                                   const ListedValue& listed) {
    Value citation(rapidjson::kObjectType);
    citation.AddMember("Table", "Lists.csv", allocator_);
    citation.AddMember("Row", listed.row, allocator_);
    const std::string* name = index_.codeListName(list);
    citation.AddMember("List", name != nullptr ? text(*name) : Value(), allocator_);
    citation.AddMember("Code", text(code), allocator_);
    citation.AddMember("Value", listed.value, allocator_);
    return citation;
}

rapidjson::Value ExplanationRecorder::triggerCitation(const TriggerGroupList* groups, const TriggerGroup& group,
                                                      const TriggerEntry& entry) {
    Value citation(rapidjson::kObjectType);
    citation.AddMember("Table", "TriggerAndRulesToHrg.csv", allocator_);
    citation.AddMember("Row", entry.row, allocator_);
    const ExplanationIndex::TriggerKey* key = groups != nullptr ? index_.triggerKey(*groups) : nullptr;
    citation.AddMember("Component", key != nullptr ? text(*key->component) : Value(), allocator_);
    citation.AddMember("Code", key != nullptr ? text(*key->code) : Value(), allocator_);
    citation.AddMember("RuleSet", ruleSetName(entry.ruleSet), allocator_);
    citation.AddMember("HRG", text(entry.hrg), allocator_);
    citation.AddMember("Gate", ruleSetName(group.gate), allocator_);
    if (!entry.errorCode.empty()) citation.AddMember("ErrorCode", text(entry.errorCode), allocator_);
    return citation;
}

void ExplanationRecorder::ruleEvaluated(const Rule& rule, const RuleInput& input, bool passed) {
    Value value(rapidjson::kObjectType);
    Value citation(rapidjson::kObjectType);
    citation.AddMember("Table", "RuleDefs.csv", allocator_);
    citation.AddMember("Row", rule.row, allocator_);
    const std::string* listName = rule.list != nullptr ? index_.codeListName(*rule.list) : nullptr;
    if (listName != nullptr) citation.AddMember("List", text(*listName), allocator_);
    value.AddMember("Rule", citation, allocator_);
    value.AddMember("Type", Value(kRuleTypeNames[static_cast<size_t>(rule.type)], allocator_), allocator_);
    value.AddMember("DataItem", text(rule.dataItem), allocator_);

    // What the rule read: the item's value, or the array's elements it looks at.
    std::vector<const std::string*> read;
    const EpisodeRecord& record = input.record;
    const FieldKind kind = rule.dataItemKind ? *rule.dataItemKind : fieldKind(rule.dataItem);
    if (rule.type != RuleType::True) {
        if (kind == SingleField) {
            if (const std::string* item = record.findValue(rule.dataItem)) read.push_back(item);
        } else if (const TextList* array = record.findArray(rule.dataItem)) {
            size_t begin = 0, end = array->size();
            if (rule.type == RuleType::RelDataItemInList || rule.type == RuleType::NextDataItemInList) {
                const std::string* position = record.findValue("GateTriggerPos");
                begin = position != nullptr ? static_cast<size_t>(std::max<int64_t>(0, std::atoll(position->c_str()) + 1))
                                            : 0;
                if (rule.type == RuleType::NextDataItemInList) end = std::min(end, begin + 1);
            } else if (rule.type != RuleType::NestedDataItemInList) {
                const RangeBounds range = rangeOf(rule, array->size());
                begin = range.begin;
                end = range.end;
            }
            for (size_t i = begin; i < end && i < array->size(); ++i) read.push_back(&(*array)[i]);
            Value range(rapidjson::kArrayType);
            range.PushBack(rule.from, allocator_).PushBack(rule.to, allocator_);
            value.AddMember("Range", range, allocator_);
        } else {
            value.AddMember("Absent", true, allocator_);
        }
    }
    Value values(rapidjson::kArrayType);
    Value listed(rapidjson::kArrayType);
    for (const std::string* item : read) {
        values.PushBack(text(*item), allocator_);
        if (rule.list == nullptr) continue;
        const auto it = rule.list->find(*item);
        if (it != rule.list->end()) listed.PushBack(listCitation(*rule.list, *item, it->second), allocator_);
    }
    value.AddMember("Read", values, allocator_);
    value.AddMember("List", listName != nullptr ? text(*listName) : Value(), allocator_);
    if (!listed.Empty()) value.AddMember("Listed", listed, allocator_);
    if (rule.type == RuleType::SumListValues || rule.type == RuleType::SumDistinctValues ||
        rule.type == RuleType::NestedDataItemInList)
        value.AddMember("Threshold", rule.threshold, allocator_);
    value.AddMember("Result", passed, allocator_);
    pendingRules_.push_back(std::move(value));
}

void ExplanationRecorder::matchStarted(const EpisodeRecord& record, const TriggerGroupList& groups) {
    pendingRules_.clear();
    Match& match = matches_.emplace_back();
    match.record = &record;
    match.groups = &groups;
    match.lookup.SetObject();
    match.lookup.AddMember("Event", "Lookup", allocator_);
    const ExplanationIndex::TriggerKey* key = index_.triggerKey(groups);
    match.lookup.AddMember("Component", key != nullptr ? text(*key->component) : Value(), allocator_);
    match.lookup.AddMember("CodeKind", key != nullptr ? text(*key->codeKind) : Value(), allocator_);
    match.lookup.AddMember("Code", key != nullptr ? text(*key->code) : Value(), allocator_);
    match.gates.resize(groups.size());
    match.entries.resize(groups.size());
    for (size_t g = 0; g < groups.size(); ++g) match.entries[g].resize(groups[g].entries.size());
}

void ExplanationRecorder::gateEvaluated(const TriggerGroup& group, bool passed) {
    if (matches_.empty()) return;
    Match& match = matches_.back();
    const size_t g = static_cast<size_t>(&group - match.groups->data());
    Value gate(rapidjson::kObjectType);
    gate.AddMember("RuleSet", ruleSetName(group.gate), allocator_);
    gate.AddMember("Result", passed, allocator_);
    gate.AddMember("Rules", takeRules(group.gate), allocator_);
    match.gates[g] = std::move(gate);
}

void ExplanationRecorder::entryEvaluated(const TriggerGroup& group, const TriggerEntry& entry, bool passed) {
    if (matches_.empty()) return;
    Match& match = matches_.back();
    const size_t g = static_cast<size_t>(&group - match.groups->data());
    const size_t e = static_cast<size_t>(&entry - group.entries.data());
    Value value(rapidjson::kObjectType);
    value.AddMember("Entry", triggerCitation(match.groups, group, entry), allocator_);
    value.AddMember("Result", Value(passed ? "matched" : "no match: its rule set failed", allocator_), allocator_);
    value.AddMember("Rules", takeRules(entry.ruleSet), allocator_);
    match.entries[g][e] = std::move(value);
}

void ExplanationRecorder::matchFinished(const EpisodeRecord& record, const TriggerGroupList& groups,
                                        const TriggerMatch& found) {
    if (matches_.empty()) return;
    Match& match = matches_.back();
    const size_t winningGroup = found.group != nullptr ? static_cast<size_t>(found.group - groups.data()) : groups.size();
    const size_t winningEntry =
        found.entry != nullptr ? static_cast<size_t>(found.entry - found.group->entries.data()) : 0;
    Value list(rapidjson::kArrayType);
    for (size_t g = 0; g < groups.size(); ++g) {
        Value group(rapidjson::kObjectType);
        const bool gateTried = !match.gates[g].IsNull();
        if (gateTried) {
            group.AddMember("Gate", match.gates[g], allocator_);
        } else {
            Value gate(rapidjson::kObjectType);
            gate.AddMember("RuleSet", ruleSetName(groups[g].gate), allocator_);
            gate.AddMember("Result", "not evaluated: an earlier group matched", allocator_);
            group.AddMember("Gate", gate, allocator_);
        }
        const bool gatePassed = gateTried && group["Gate"]["Result"].IsTrue();
        Value entries(rapidjson::kArrayType);
        for (size_t e = 0; e < groups[g].entries.size(); ++e) {
            if (!match.entries[g][e].IsNull()) {
                entries.PushBack(match.entries[g][e], allocator_);
                continue;
            }
            Value entry(rapidjson::kObjectType);
            entry.AddMember("Entry", triggerCitation(&groups, groups[g], groups[g].entries[e]), allocator_);
            const char* verdict = !gateTried       ? "not tried: an earlier group matched"
                                  : !gatePassed    ? "excluded: its gate failed"
                                  : g == winningGroup && e > winningEntry
                                      ? "not tried: sorts after the entry that matched"
                                      : "not tried";
            entry.AddMember("Result", Value(verdict, allocator_), allocator_);
            entries.PushBack(entry, allocator_);
        }
        group.AddMember("Entries", entries, allocator_);
        list.PushBack(group, allocator_);
    }
    match.lookup.AddMember("Groups", list, allocator_);
    if (found.entry != nullptr) {
        Value winner = triggerCitation(&groups, *found.group, *found.entry);
        addSource(record, found.entry->hrg, winner);
        if (!found.entry->errorCode.empty()) addSource(record, found.entry->errorCode, winner);
        match.lookup.AddMember("Winner", winner, allocator_);
    } else {
        match.lookup.AddMember("Winner", Value(), allocator_);
    }
    Value lookup(std::move(match.lookup));
    matches_.pop_back();
    addEvent(record, std::move(lookup));
}

void ExplanationRecorder::fieldChecked(const EpisodeRecord& record, std::string_view field, int32_t index,
                                       const std::string* value, const ValidationList* list, bool passed) {
    Value check(rapidjson::kObjectType);
    check.AddMember("Event", "Check", allocator_);
    check.AddMember("Field", text(field), allocator_);
    if (index >= 0) check.AddMember("Index", index, allocator_);
    check.AddMember("Value", value != nullptr ? text(*value) : Value(), allocator_);
    const std::string* listName = list != nullptr ? index_.validationListName(*list) : nullptr;
    check.AddMember("List", listName != nullptr ? text(*listName) : Value(), allocator_);
    const int32_t row = list != nullptr && value != nullptr ? list->rowOf(*value) : 0;
    if (row > 0) {
        Value entry(rapidjson::kObjectType);
        entry.AddMember("Table", "ValidationLists.csv", allocator_);
        entry.AddMember("Row", row, allocator_);
        entry.AddMember("List", listName != nullptr ? text(*listName) : Value(), allocator_);
        entry.AddMember("Code", text(*value), allocator_);
        check.AddMember("Entry", entry, allocator_);
    } else {
        check.AddMember("Entry", Value(), allocator_);
    }
    const char* verdict = passed ? "passed" : (value == nullptr || value->empty()) ? "failed: blank" : "failed: not listed";
    check.AddMember("Result", Value(verdict, allocator_), allocator_);
    addEvent(record, std::move(check));
}

void ExplanationRecorder::combinationTried(const EpisodeRecord& record, const std::string& code, int32_t position,
                                           const CombinationEntry& row, bool passed) {
    Value event(rapidjson::kObjectType);
    event.AddMember("Event", "Combination", allocator_);
    event.AddMember("Code", text(code), allocator_);
    event.AddMember("Position", position, allocator_);
    Value citation(rapidjson::kObjectType);
    citation.AddMember("Table", "Combination.csv", allocator_);
    citation.AddMember("Row", row.row, allocator_);
    citation.AddMember("Code", text(code), allocator_);
    citation.AddMember("RuleSet", ruleSetName(row.ruleSet), allocator_);
    citation.AddMember("Result", text(row.result), allocator_);
    if (passed) addSource(record, row.result, citation);
    event.AddMember("Entry", citation, allocator_);
    event.AddMember("Rules", takeRules(row.ruleSet), allocator_);
    event.AddMember("Result", Value(passed ? "matched: the code becomes the result" : "no match", allocator_), allocator_);
    addEvent(record, std::move(event));
}

void ExplanationRecorder::codesRanked(const EpisodeRecord& record, const CodeList& ranks, const TextList& codes,
                                      size_t chosen) {
    Value event(rapidjson::kObjectType);
    event.AddMember("Event", "Ranking", allocator_);
    const std::string* name = index_.codeListName(ranks);
    event.AddMember("List", name != nullptr ? text(*name) : Value(), allocator_);
    const CodeList::const_iterator best = chosen < codes.size() ? ranks.find(codes[chosen]) : ranks.end();
    Value list(rapidjson::kArrayType);
    for (size_t p = 0; p < codes.size(); ++p) {
        Value code(rapidjson::kObjectType);
        code.AddMember("Position", static_cast<uint64_t>(p), allocator_);
        code.AddMember("Code", text(codes[p]), allocator_);
        const auto rank = ranks.find(codes[p]);
        const char* verdict = "not listed";
        if (rank != ranks.end()) {
            code.AddMember("Rank", rank->second.value, allocator_);
            code.AddMember("Entry", listCitation(ranks, codes[p], rank->second), allocator_);
            if (p == chosen)
                verdict = "dominant";
            else if (best == ranks.end())
                verdict = "rank too low to dominate";
            else if (rank->second.value < best->second.value)
                verdict = "lower rank";
            else if (rank->second.value == best->second.value)
                verdict = p > chosen ? "same rank, placed later" : "not ranked: outside the codes compared";
            else
                verdict = "not ranked: outside the codes compared";
        }
        code.AddMember("Verdict", Value(verdict, allocator_), allocator_);
        list.PushBack(code, allocator_);
    }
    event.AddMember("Codes", list, allocator_);
    if (best != ranks.end()) {
        event.AddMember("Dominant", text(codes[chosen]), allocator_);
        addSource(record, codes[chosen], listCitation(ranks, codes[chosen], best->second));
    } else {
        event.AddMember("Dominant", Value(), allocator_);
    }
    addEvent(record, std::move(event));
}

void ExplanationRecorder::candidateJudged(const EpisodeRecord& record, std::string_view candidate,
                                          std::string_view verdict) {
    Value event(rapidjson::kObjectType);
    event.AddMember("Event", "Candidate", allocator_);
    event.AddMember("Candidate", text(candidate), allocator_);
    event.AddMember("Verdict", text(verdict), allocator_);
    addEvent(record, std::move(event));
}

void ExplanationRecorder::trimpointUsed(const EpisodeRecord& record, const TrimpointRecord& row) {
    Value citation(rapidjson::kObjectType);
    citation.AddMember("Table", "Trimpoint.csv", allocator_);
    citation.AddMember("Row", row.row, allocator_);
    citation.AddMember("HRG", text(row.key), allocator_);
    OpenStep& step = stepOf(record);
    step.trimpoint.CopyFrom(citation, allocator_);
    Value event(rapidjson::kObjectType);
    event.AddMember("Event", "Trim point", allocator_);
    event.AddMember("Entry", citation, allocator_);
    event.AddMember("Episode", row.episode, allocator_);
    event.AddMember("SpellPlanned", row.spellPlanned, allocator_);
    event.AddMember("SpellOther", row.spellOther, allocator_);
    addEvent(record, std::move(event));
}

std::string ExplanationRecorder::json() const {
    std::string out(16 * 1024, '\0');
    TextSink sink{out};
    const auto key = [&](std::string_view name) {
        jsontext::writeString(sink, name);
        sink.Put(':');
    };
    sink.append(R"({"Mode":)");
    if (attached_)
        jsontext::writeString(sink, mode_);
    else
        sink.append("null");
    size_t episodeNumber = 0;
    const auto writeLog = [&](size_t i) {
        const RecordLog& log = logs_[i];
        sink.Put('{');
        if (log.label == "Episode") {
            key("Episode");
            sink.append(std::to_string(++episodeNumber));
            sink.Put(',');
        }
        key("Id");
        jsontext::writeString(sink, i < ids_.size() ? ids_[i] : std::string());
        sink.Put(',');
        key("HRG");
        jsontext::writeString(sink, i < finalHrgs_.size() ? finalHrgs_[i] : std::string());
        sink.Put(',');
        if (log.label == "Spell" && !outputsFrom_.empty()) {
            key("OutputsFrom");
            jsontext::writeString(sink, outputsFrom_);
            sink.Put(',');
        }
        key("Steps");
        writeValue(sink, log.steps);
        sink.Put('}');
    };
    sink.append(R"(,"Episodes":[)");
    bool first = true;
    for (size_t i = 0; i < logs_.size(); ++i) {
        if (logs_[i].label != "Episode") continue;
        if (!first) sink.Put(',');
        first = false;
        writeLog(i);
    }
    sink.Put(']');
    for (size_t i = 0; i < logs_.size(); ++i) {
        if (logs_[i].label != "Spell") continue;
        sink.append(R"(,"Spell":)");
        writeLog(i);
    }
    first = true;
    for (size_t i = 0; i < logs_.size(); ++i) {
        if (logs_[i].label != "Record") continue;
        sink.append(first ? R"(,"OtherRecords":[)" : ",");
        first = false;
        writeLog(i);
    }
    if (!first) sink.Put(']');
    sink.Put('}');
    out.resize(sink.used);
    return out;
}

}  // namespace casemix
