#pragma once
// The seven table files of a set, in the fixed order they are loaded,
// digested and listed, and the plain texts of a set keyed by those names.

#include <map>
#include <string>

namespace casemix {

inline constexpr const char* kTableFileNames[7] = {
    "ValidationLists.csv.enc", "Lists.csv.enc", "RuleDefs.csv.enc", "TriggerAndRulesToHrg.csv.enc",
    "Combination.csv.enc", "Code.csv.enc", "Trimpoint.csv.enc"};

// Plain CSV texts under their enciphered file names ("Lists.csv.enc").
struct TableTexts {
    std::map<std::string, std::string> files;
};

}  // namespace casemix
