#include "reference/RuleRow.h"

#include <array>

#include "records/Numbers.h"

namespace casemix {

namespace {

constexpr std::array<std::string_view, 10> kRuleTypeNames = {
    "DataItemInList", "NestedDataItemInList", "DGVPInList", "NestedDGVPInList", "True",
    "SumListValues",  "SumDistinctValues",    "RelDataItemInList", "AllDataItemInList", "NextDataItemInList"};

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

bool matchRuleType(std::string_view name, RuleType& type) {
    for (size_t i = 0; i < kRuleTypeNames.size(); ++i) {
        if (equalsIgnoringCase(name, kRuleTypeNames[i])) {
            type = static_cast<RuleType>(i);
            return true;
        }
    }
    return false;
}

}  // namespace

bool readRuleRow(const std::vector<std::string_view>& f, int32_t row, Rule& rule, std::string_view& listName) {
    if (f[0].empty()) return false;
    if (!matchRuleType(f[1], rule.type)) return false;  // a header line ends here
    rule.dataItem = f[2];
    rule.row = row;
    // Empty position columns keep 1 and 1, an empty threshold 0; a present
    // column that is no whole number resets all three.
    int32_t from = 1, to = 1, threshold = 0;
    bool whole = true;
    if (!f[3].empty()) whole = parseWholeNumber(f[3], from) && whole;
    if (!f[4].empty()) whole = parseWholeNumber(f[4], to) && whole;
    if (!f[5].empty()) whole = parseWholeNumber(f[5], threshold) && whole;
    if (whole) {
        rule.from = from;
        rule.to = to;
        rule.threshold = static_cast<int16_t>(static_cast<uint16_t>(threshold));  // only the low 16 bits count
    }
    listName = f[6];
    if (rule.dataItem == "Diagnosis" && listName.find("_CC") != std::string_view::npos) rule.dataItem = "DiagnosisCC";
    if (rule.dataItem == "EpiDur" && f[4] == "4") rule.dataItem = "EpiDurArray";
    if (listName == "Default") listName = {};
    rule.dataItemKind = fieldKind(rule.dataItem);
    return true;
}

}  // namespace casemix
