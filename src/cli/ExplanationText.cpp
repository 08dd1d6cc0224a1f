#include "cli/ExplanationText.h"

#include <rapidjson/document.h>

namespace casemix::cli {
namespace {

using Value = rapidjson::Value;

std::string str(const Value& value) {
    if (value.IsString()) return std::string(value.GetString(), value.GetStringLength());
    if (value.IsInt64()) return std::to_string(value.GetInt64());
    if (value.IsBool()) return value.GetBool() ? "passed" : "failed";
    if (value.IsNull()) return "none";
    if (value.IsArray()) {
        std::string list = "[";
        for (const Value& element : value.GetArray()) {
            if (list.size() > 1) list += ' ';
            list += str(element);
        }
        return list + "]";
    }
    return "?";
}

std::string member(const Value& object, const char* name) {
    if (!object.IsObject()) return std::string();
    const auto found = object.FindMember(name);
    return found == object.MemberEnd() ? std::string() : str(found->value);
}

const Value* find(const Value& object, const char* name) {
    if (!object.IsObject()) return nullptr;
    const auto found = object.FindMember(name);
    return found == object.MemberEnd() ? nullptr : &found->value;
}

// "TriggerAndRulesToHrg.csv:81"
std::string reference(const Value* citation) {
    if (citation == nullptr || !citation->IsObject()) return std::string();
    return member(*citation, "Table") + ":" + member(*citation, "Row");
}

class Lines {
public:
    // One line at an indent of depth; a longer text is wrapped at spaces,
    // its continuations indented two more.
    void add(int depth, const std::string& text) {
        std::string indent(static_cast<size_t>(depth) * 2, ' ');
        std::string rest = text;
        for (;;) {
            const size_t room = kExplanationColumns > indent.size() + 20 ? kExplanationColumns - indent.size() : 20;
            if (rest.size() <= room) {
                out_ += indent + rest + "\n";
                return;
            }
            size_t cut = rest.rfind(' ', room);
            if (cut == std::string::npos || cut == 0) cut = room;
            out_ += indent + rest.substr(0, cut) + "\n";
            rest = rest.substr(cut == room ? cut : cut + 1);
            if (indent.size() == static_cast<size_t>(depth) * 2) indent += "    ";
        }
    }
    const std::string& text() const { return out_; }

private:
    std::string out_;
};

void writeRules(Lines& lines, int depth, const Value* rules) {
    if (rules == nullptr || !rules->IsArray()) return;
    for (const Value& rule : rules->GetArray()) {
        std::string text = "rule " + member(rule, "Type") + " " + member(rule, "DataItem") + " read " +
                           member(rule, "Read");
        if (!member(rule, "List").empty() && member(rule, "List") != "none") text += " in list " + member(rule, "List");
        if (find(rule, "Range") != nullptr) text += " positions " + member(rule, "Range");
        if (find(rule, "Threshold") != nullptr) text += " threshold " + member(rule, "Threshold");
        text += ": " + member(rule, "Result") + "  [" + reference(find(rule, "Rule")) + "]";
        lines.add(depth, text);
        if (const Value* listed = find(rule, "Listed"); listed != nullptr && listed->IsArray())
            for (const Value& entry : listed->GetArray())
                lines.add(depth + 1, "listed " + member(entry, "Code") + " = " + member(entry, "Value") + "  [" +
                                         reference(&entry) + "]");
    }
}

void writeLookup(Lines& lines, int depth, const Value& lookup) {
    lines.add(depth, "lookup " + member(lookup, "Component") + " " + member(lookup, "CodeKind") + " code " +
                         member(lookup, "Code"));
    if (const Value* groups = find(lookup, "Groups"); groups != nullptr && groups->IsArray()) {
        for (const Value& group : groups->GetArray()) {
            const Value* gate = find(group, "Gate");
            lines.add(depth + 1, "gate " + (gate ? member(*gate, "RuleSet") : std::string()) + ": " +
                                     (gate ? member(*gate, "Result") : std::string()));
            if (gate != nullptr) writeRules(lines, depth + 2, find(*gate, "Rules"));
            if (const Value* entries = find(group, "Entries"); entries != nullptr && entries->IsArray()) {
                for (const Value& entry : entries->GetArray()) {
                    const Value* row = find(entry, "Entry");
                    lines.add(depth + 2, "entry " + (row ? member(*row, "HRG") : std::string()) + " rule set " +
                                             (row ? member(*row, "RuleSet") : std::string()) + ": " +
                                             member(entry, "Result") + "  [" + reference(row) + "]");
                    writeRules(lines, depth + 3, find(entry, "Rules"));
                }
            }
        }
    }
    const Value* winner = find(lookup, "Winner");
    if (winner != nullptr && winner->IsObject())
        lines.add(depth + 1, "winner " + member(*winner, "HRG") + "  [" + reference(winner) + "]");
    else
        lines.add(depth + 1, "no entry matched");
}

void writeEvent(Lines& lines, int depth, const Value& event) {
    const std::string kind = member(event, "Event");
    if (kind == "Lookup") {
        writeLookup(lines, depth, event);
    } else if (kind == "Check") {
        std::string text = "check " + member(event, "Field");
        if (find(event, "Index") != nullptr) text += "[" + member(event, "Index") + "]";
        text += " = " + member(event, "Value") + " list " + member(event, "List") + ": " + member(event, "Result");
        const std::string where = reference(find(event, "Entry"));
        if (!where.empty()) text += "  [" + where + "]";
        lines.add(depth, text);
    } else if (kind == "Combination") {
        lines.add(depth, "combination " + member(event, "Code") + " at " + member(event, "Position") + ": " +
                             member(event, "Result") + "  [" + reference(find(event, "Entry")) + "]");
        writeRules(lines, depth + 1, find(event, "Rules"));
    } else if (kind == "Ranking") {
        lines.add(depth, "ranking by " + member(event, "List") + ", dominant " + member(event, "Dominant"));
        if (const Value* codes = find(event, "Codes"); codes != nullptr && codes->IsArray())
            for (const Value& code : codes->GetArray()) {
                std::string text = member(code, "Code") + ": " + member(code, "Verdict");
                if (find(code, "Rank") != nullptr)
                    text += " (rank " + member(code, "Rank") + ")  [" + reference(find(code, "Entry")) + "]";
                lines.add(depth + 1, text);
            }
    } else if (kind == "Candidate") {
        lines.add(depth, "candidate " + member(event, "Candidate") + ": " + member(event, "Verdict"));
    } else if (kind == "Trim point") {
        lines.add(depth, "trim point row: episode " + member(event, "Episode") + ", spell planned " +
                             member(event, "SpellPlanned") + ", spell other " + member(event, "SpellOther") +
                             "  [" + reference(find(event, "Entry")) + "]");
    }
}

void writeSteps(Lines& lines, const Value* steps) {
    if (steps == nullptr || !steps->IsArray()) return;
    for (const Value& step : steps->GetArray()) {
        const Value* events = find(step, "Events");
        const Value* derived = find(step, "Derived");
        const Value* errors = find(step, "Errors");
        const bool empty = (events == nullptr || events->Empty()) && derived == nullptr && errors == nullptr;
        if (empty) continue;  // a step that did nothing here
        lines.add(1, member(step, "Step"));
        if (events != nullptr)
            for (const Value& event : events->GetArray()) writeEvent(lines, 2, event);
        if (derived != nullptr)
            for (const Value& item : derived->GetArray()) {
                std::string text = "sets " + member(item, "Item") + " = " + member(item, "Value");
                if (find(item, "Was") != nullptr) text += " (was " + member(item, "Was") + ")";
                if (const Value* from = find(item, "From")) text += "  from " + reference(from);
                lines.add(2, text);
            }
        if (errors != nullptr)
            for (const Value& error : errors->GetArray())
                lines.add(2, "error " + member(error, "Code") + " on " + member(error, "Field") + " \"" +
                                 member(error, "Value") + "\": " + member(error, "Message"));
    }
}

}  // namespace

std::string explanationText(std::string_view text) {
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    if (document.HasParseError() || !document.IsObject() || find(document, "Explanation") == nullptr)
        return "not an explanation document\n";
    const Value& explanation = document["Explanation"];
    Lines lines;
    if (member(explanation, "Mode") == "none") {
        lines.add(0, "The request was not grouped: it is not a request of any mode.");
        return lines.text();
    }
    const Value* response = find(document, "Response");
    const Value* success = response != nullptr ? find(*response, "Success") : nullptr;
    lines.add(0, "Mode " + member(explanation, "Mode") + ", spell " + (response ? member(*response, "Id") : "") +
                     ": HRG " + (response ? member(*response, "HRG") : "") + ", " +
                     (success != nullptr && success->IsTrue() ? "grouped" : "not grouped"));
    if (const Value* episodes = find(explanation, "Episodes"); episodes != nullptr && episodes->IsArray())
        for (const Value& episode : episodes->GetArray()) {
            lines.add(0, "Episode " + member(episode, "Episode") + " (Id " + member(episode, "Id") + "): HRG " +
                             member(episode, "HRG"));
            writeSteps(lines, find(episode, "Steps"));
        }
    if (const Value* spell = find(explanation, "Spell"); spell != nullptr) {
        std::string head = "Spell: HRG " + member(*spell, "HRG");
        if (find(*spell, "OutputsFrom") != nullptr) head += " (its outputs are those of " + member(*spell, "OutputsFrom") + ")";
        lines.add(0, head);
        writeSteps(lines, find(*spell, "Steps"));
    }
    return lines.text();
}

}  // namespace casemix::cli
