#include "reference/SyntheticTables.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "reference/ReferenceDatabase.h"

namespace casemix {

namespace {

// Builds the seven texts; codes are made from their index so that they are
// unique at any scale, choices come from a seeded generator whose output
// the language fixes.
class SyntheticTableWriter {
public:
    explicit SyntheticTableWriter(const SyntheticTableOptions& options)
        : random_(options.seed), scale_(options.scale > 0 ? options.scale : 0.0) {}

    PlainTextTables write() {
        makeCodes();
        writeValidationLists();
        writeLists();
        writeRuleDefs();
        writeTriggers();
        writeCombinations();
        writeCodes();
        writeTrimpoints();
        PlainTextTables tables;
        const std::string* texts[7] = {&validationLists_, &lists_, &ruleDefs_, &triggers_,
                                       &combinations_, &codes_, &trimpoints_};
        for (int i = 0; i < 7; ++i) tables.files[ReferenceDatabase::kFileNames[i]] = std::move(*texts[i]);
        return tables;
    }

private:
    size_t scaled(double count) const {
        const long long rounded = std::llround(count * scale_);
        return rounded > 0 ? size_t(rounded) : 1;
    }
    size_t pick(size_t count) { return count ? random_() % count : 0; }
    const std::string& pickFrom(const std::vector<std::string>& from) { return from[pick(from.size())]; }

    // Letter and number: "A099"; past 1,000 per letter the number gets a digit more.
    static std::string code(char firstLetter, int letters, size_t index) {
        const size_t number = index / size_t(letters);
        std::string text(1, char(firstLetter + int(index % size_t(letters))));
        const std::string digits = std::to_string(number);
        text.append((number < 1000 ? 3 : 4) - std::min<size_t>(digits.size(), 4), '0');
        return text + digits;
    }

    // Two letters, two digits and a letter: "HC11A".
    static std::string hrg(size_t index) {
        std::string text;
        text += char('A' + index % 22);
        text += char('A' + (index / 22) % 26);
        const size_t number = (index / (22 * 26)) % 100;
        text += char('0' + number / 10);
        text += char('0' + number % 10);
        text += char('A' + (index / (22 * 26 * 100)) % 26);
        return text;
    }

    void makeCodes() {
        for (size_t i = 0; i < scaled(12000); ++i) diagnoses_.push_back(code('A', 26, i));
        for (size_t i = 0; i < scaled(10000); ++i) procedures_.push_back(code('A', 24, i));  // Y and Z are approach and site
        for (size_t i = 0; i < 100; ++i) approaches_.push_back(code('Y', 1, i));
        for (size_t i = 0; i < 500; ++i) sites_.push_back(code('Z', 1, i));
        for (size_t i = 0; i < scaled(3000); ++i) hrgs_.push_back(hrg(i));
        for (size_t i = 0; i < 60; ++i) activities_.push_back(std::to_string(i + 1));
    }

    void writeValidationLists() {
        std::string& out = validationLists_;
        const auto add = [&out](const std::string& list, const std::string& value) { out += list + "," + value + "\n"; };
        add("YESNO", "Y");
        add("YESNO", "N");
        for (const char* sex : {"1", "2", "9"}) add("SEX", sex);
        for (const char* method : {"11", "12", "13", "21", "22", "23", "24", "25", "28", "31", "32", "81", "82", "83"})
            add("ADMIMETH", method);
        for (int age = 0; age <= 120; ++age) add("Age", std::to_string(age));
        for (const std::string& d : diagnoses_) add("ICD", d);
        for (const std::string& p : procedures_) add("OPCS", p);
    }

    void writeLists() {
        std::string& out = lists_;
        const auto add = [&out](const std::string& list, const std::string& code, long value) {
            out += list + "," + code + "," + std::to_string(value) + "\n";
        };
        for (const std::string& a : approaches_) add("Approach", a, 1);
        for (const std::string& s : sites_) add("Site", s, 1);
        for (const std::string& d : diagnoses_) add("DiagHier", d, long(pick(9999)) + 1);
        for (const std::string& p : procedures_) add("ProcHier", p, long(pick(9999)) + 1);
        for (const char* hierarchy : {"PCCHier", "NCCHier"})
            for (const std::string& a : activities_) add(hierarchy, a, long(pick(99)));
        for (size_t i = 0; i < 200; ++i) add(i % 2 ? "MTPH" : "PNCO", pickFrom(diagnoses_), 1);
        // Complication lists (their names mark the comorbidity array).
        for (size_t list = 0; list < scaled(300); ++list) {
            const std::string name = "CC" + std::to_string(list) + "_CC";
            ccLists_.push_back(name);
            for (size_t n = 10 + pick(30); n > 0; --n) add(name, pickFrom(diagnoses_), long(pick(3)) + 1);
        }
        // Code lists of the rules: diagnoses, procedures, or procedure levels for nesting.
        for (size_t list = 0; list < scaled(3000); ++list) {
            const std::string name = "L" + std::to_string(list);
            const size_t kind = list % 3;
            (kind == 0 ? diagnosisLists_ : kind == 1 ? procedureLists_ : levelLists_).push_back(name);
            for (size_t n = 5 + pick(30); n > 0; --n) {
                if (kind == 0) add(name, pickFrom(diagnoses_), 1);
                if (kind == 1) add(name, pickFrom(procedures_), long(pick(5)) + 1);
                if (kind == 2) add(name, pick(4) ? pickFrom(sites_) : pickFrom(procedures_), long(pick(3)) + 1);
            }
        }
    }

    void rule(const std::string& set, const char* type, const char* item, const std::string& from,
              const std::string& to, const std::string& threshold, const std::string& list) {
        ruleDefs_ += set + "," + type + "," + item + "," + from + "," + to + "," + threshold + "," + list + "\n";
    }

    void writeRuleDefs() {
        ruleDefs_ += "RuleSet,RuleType,DataItem,From,To,Threshold,List\n";
        rule("TRUE", "True", "Procedure", "1", "1", "0", "Default");
        for (size_t g = 0; g < 200; ++g) {
            gates_.push_back("G" + std::to_string(g));
            rule(gates_.back(), "DataItemInList", g % 2 ? "SEX" : "Age", "1", "1", "0", pickFrom(diagnosisLists_));
        }
        const size_t rows = scaled(30000);
        for (size_t written = 201; written < rows;) {
            const std::string set = "R" + std::to_string(ruleSets_.size());
            ruleSets_.push_back(set);
            for (size_t n = 1 + pick(5); n > 0 && written < rows; --n, ++written) {
                switch (pick(10)) {
                    case 0: rule(set, "DataItemInList", "Diagnosis", "1", "1", "0", pickFrom(diagnosisLists_)); break;
                    case 1: rule(set, "DataItemInList", "Diagnosis", "2", "13", "0", pickFrom(ccLists_)); break;
                    case 2: rule(set, "DataItemInList", "Procedure", "1", "24", "0", pickFrom(procedureLists_)); break;
                    case 3: rule(set, "AllDataItemInList", "Procedure", "1", "24", "0", pickFrom(procedureLists_)); break;
                    case 4: rule(set, "NestedDataItemInList", "Procedure", "1", "24", "2", pickFrom(levelLists_)); break;
                    case 5: rule(set, "SumListValues", "Procedure", "1", "24", std::to_string(2 + pick(6)), pickFrom(procedureLists_)); break;
                    case 6: rule(set, "SumDistinctValues", "DiagnosisCC", "1", "12", std::to_string(1 + pick(4)), pickFrom(ccLists_)); break;
                    case 7: rule(set, "RelDataItemInList", "Procedure", "1", "24", "0", pickFrom(levelLists_)); break;
                    case 8: rule(set, "NextDataItemInList", "Procedure", "1", "24", "0", pickFrom(levelLists_)); break;
                    default: rule(set, "DataItemInList", "EpiDur", "1", "4", "0", pickFrom(diagnosisLists_)); break;
                }
            }
        }
    }

    // The entries of one trigger code: consecutive rows mostly share a gate.
    void triggerRows(const std::string& component, const std::string& kind, const std::string& code, size_t entries) {
        const std::string* gate = pick(3) ? &gates_[0] : &pickFrom(gates_);
        for (size_t n = 0; n < entries; ++n) {
            if (pick(4) == 0) gate = pick(2) ? &kTrue : &pickFrom(gates_);
            const std::string& ruleSet = n + 1 == entries ? kTrue : pickFrom(ruleSets_);
            triggers_ += component + "," + kind + "," + code + "," + ruleSet + "," + pickFrom(hrgs_) + ",," + *gate + "," +
                         (pick(20) == 0 ? "UZ05" : "") + "\n";
        }
    }

    void writeTriggers() {
        triggers_ += "Component,CodeKind,TriggerCode,RuleSet,HRG,Unused,GateRuleSet,ErrorCode\n";
        for (const std::string& d : diagnoses_) triggerRows("Core1", "ICD", d, 1 + pick(5));
        for (const std::string& p : procedures_) triggerRows("Core1", "OPCS", p, 2 + pick(7));
        for (size_t i = 0; i < scaled(2000); ++i) triggerRows("Core4", "ICD", pickFrom(diagnoses_), 1);
        for (size_t i = 0; i < scaled(1000); ++i) triggerRows("Core4", "Combination", pickFrom(procedures_), 1);
        for (const char* component : {"Core5", "Core7"}) triggerRows(component, "Default", "0", 20);
        for (size_t i = 0; i < scaled(500); ++i) triggerRows("URad", "Combination", pickFrom(procedures_), 1);
        for (const char* component : {"Uassess", "UChem1", "UChem2", "UDrugs", "URad", "URadiot1", "URadiot2", "Urehab", "URenal"})
            for (size_t i = 0; i < scaled(1000); ++i) triggerRows(component, "OPCS", pickFrom(procedures_), 1);
        for (const std::string& a : activities_) {
            triggerRows("PCC1", "CCAC", a, 2);
            triggerRows("NCC1", "CCAC", a, 2);
        }
        for (size_t i = 0; i < 50; ++i) triggerRows("PCC2", "HRG6", pickFrom(hrgs_), 2);
        for (size_t u = 1; u <= 20; ++u) triggerRows("ACC1", "ACC_CCUF", (u < 10 ? "0" : "") + std::to_string(u), 2);
        for (size_t i = 0; i < 200; ++i) triggerRows("EM", "Combination", "I " + std::to_string(i) + "+T 01", 1);
        for (size_t i = 0; i < 20; ++i) triggerRows("EM", "AEPatGroup", std::to_string(i + 10), 1);
        for (size_t i = 0; i < 30; ++i) triggerRows("Renal", "RenalMod", std::to_string(i + 1), 2);
    }

    void writeCombinations() {
        combinations_ += "Code,RuleSet,Result\n";
        for (size_t i = 0; i < scaled(2000); ++i)
            combinations_ += pickFrom(procedures_) + "," + pickFrom(ruleSets_) + "," + pickFrom(procedures_) + "\n";
    }

    void writeCodes() {
        for (int uz = 1; uz <= 21; ++uz)
            codes_ += std::string("HRG6,1,UZ") + (uz < 10 ? "0" : "") + std::to_string(uz) + "Z,Error HRG " +
                      std::to_string(uz) + "\n";
        for (size_t i = 0; i < 20; ++i) codes_ += "HRG5,1," + hrgs_[i] + ",Not an error HRG\n";
    }

    void writeTrimpoints() {
        trimpoints_ += "HRG,Description,Unused,EpisodeTrimpoint,SpellTrimpointElective,SpellTrimpointOther\n";
        for (const std::string& h : hrgs_) {
            const size_t episode = 1 + pick(60);
            trimpoints_ += h + ",Synthetic,," + std::to_string(episode) + "," + std::to_string(episode + pick(5)) + "," +
                           std::to_string(episode + pick(20)) + "\n";
        }
    }

    const std::string kTrue = "TRUE";
    std::mt19937 random_;
    double scale_;
    std::vector<std::string> diagnoses_, procedures_, approaches_, sites_, hrgs_, activities_;
    std::vector<std::string> ccLists_, diagnosisLists_, procedureLists_, levelLists_, gates_, ruleSets_;
    std::string validationLists_, lists_, ruleDefs_, triggers_, combinations_, codes_, trimpoints_;
};

}  // namespace

PlainTextTables synthesizeTables(const SyntheticTableOptions& options) {
    return SyntheticTableWriter(options).write();
}

}  // namespace casemix
