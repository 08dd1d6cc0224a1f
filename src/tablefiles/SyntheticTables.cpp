#include "tablefiles/SyntheticTables.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>


namespace casemix {

namespace {

std::string twoDigits(size_t number) { return (number < 10 ? "0" : "") + std::to_string(number); }

std::vector<std::string> numbers(size_t first, size_t last) {
    std::vector<std::string> texts;
    for (size_t n = first; n <= last; ++n) texts.push_back(std::to_string(n));
    return texts;
}

std::vector<std::string> twoDigitNumbers(size_t first, size_t last) {
    std::vector<std::string> texts;
    for (size_t n = first; n <= last; ++n) texts.push_back(twoDigits(n));
    return texts;
}

// The codes and values that the tables and the requests share. They follow
// from the scale alone, never from the seed, so that requests can be made
// for a table set without making the set.
struct SyntheticCodes {
    explicit SyntheticCodes(double scale) : scale_(scale > 0 ? scale : 0.0) {
        for (size_t i = 0; i < scaled(12000); ++i) diagnoses.push_back(code('A', 26, i));
        for (size_t i = 0; i < scaled(10000); ++i) procedures.push_back(code('A', 24, i));  // Y and Z are approach and site
        for (size_t i = 0; i < 100; ++i) approaches.push_back(code('Y', 1, i));
        for (size_t i = 0; i < 500; ++i) sites.push_back(code('Z', 1, i));
        for (size_t i = 0; i < scaled(3000); ++i) hrgs.push_back(hrg(i));
        for (size_t i = 0; i < 80; ++i) specialties.push_back(std::to_string(100 + 10 * i));
    }

    size_t scaled(double count) const {
        const long long rounded = std::llround(count * scale_);
        return rounded > 0 ? size_t(rounded) : 1;
    }

    // One diagnosis in 25 is a code that its trigger rows mark as an error
    // (an invalid primary diagnosis); requests meant to group avoid them.
    static bool faultyDiagnosis(size_t index) { return index % 25 == 24; }

    // Letter and number: "A099"; past 1,000 per letter the number gets a digit more.
    static std::string code(char firstLetter, int letters, size_t index) {
        const size_t number = index / size_t(letters);
        std::string text(1, char(firstLetter + int(index % size_t(letters))));
        const std::string digits = std::to_string(number);
        text.append((number < 1000 ? 3 : 4) - std::min<size_t>(digits.size(), 4), '0');
        return text + digits;
    }

    // Two letters, two digits and a letter: "HC11A". The first letter is
    // never "U", which marks the error HRGs.
    static std::string hrg(size_t index) {
        static const char kFirstLetters[] = "ABCDEFGHJKLMNPQRSTVWXY";
        std::string text;
        text += kFirstLetters[index % 22];
        text += char('A' + (index / 22) % 26);
        const size_t number = (index / (22 * 26)) % 100;
        text += char('0' + number / 10);
        text += char('0' + number % 10);
        text += char('A' + (index / (22 * 26 * 100)) % 26);
        return text;
    }

    double scale_;
    std::vector<std::string> diagnoses, procedures, approaches, sites, hrgs, specialties;
    const std::vector<std::string> sexes{"0", "1", "2", "9"};
    const std::vector<std::string> admissionMethods{"11", "12", "13", "21", "22", "23", "24", "25",
                                                    "28", "31", "32", "81", "82", "83"};
    const std::vector<std::string> admissionSources{"19", "29", "39", "49", "51", "52", "53", "54",
                                                    "65", "66", "79", "85", "86", "87", "88"};
    const std::vector<std::string> dischargeDestinations{"19", "29", "30", "37", "38", "48", "49", "50", "51",
                                                         "52", "53", "54", "65", "66", "79", "84", "85", "87"};
    const std::vector<std::string> dischargeMethods{"1", "2", "3", "4", "5", "8", "9"};
    const std::vector<std::string> patientClasses{"1", "2", "3", "4", "5"};
    const std::vector<std::string> neonatalCare{"0", "1", "2", "3", "8"};
    const std::vector<std::string> firstAttendances{"1", "2", "3", "4", "5"};
    const std::vector<std::string> ages = numbers(0, 120);
    const std::vector<std::string> dayCounts = numbers(0, 400);
    const std::vector<std::string> episodeOrders = numbers(1, 88);
    const std::vector<std::string> gestationWeeks = numbers(20, 45);
    const std::vector<std::string> weightBands{"0001_2000", "2001_9999"};
    const std::vector<std::string> activities = twoDigitNumbers(1, 60);
    const std::vector<std::string> adultUnitFunctions = twoDigitNumbers(1, 20);
    const std::vector<std::string> paediatricUnitFunctions = twoDigitNumbers(1, 6);
    const std::vector<std::string> neonatalUnitFunctions{"01", "02", "13"};
    const std::vector<std::string> investigations = twoDigitNumbers(1, 24);
    const std::vector<std::string> treatments = [] {
        std::vector<std::string> codes = twoDigitNumbers(1, 12);
        codes.push_back("99");
        return codes;
    }();
    const std::vector<std::string> patientGroups = numbers(10, 29);
    const std::vector<std::string> renalModalities = numbers(1, 30);
    const std::vector<std::string> renalSites{"HOSP", "SAT", "HOME"};
    const std::vector<std::string> renalAccesses{"AVF", "AVG", "LINE", "PDCATH"};
    const std::vector<std::string> virusMarkers{"POS", "NEG", "UNK"};
};

// Builds the seven texts; codes are made from their index so that they are
// unique at any scale, choices come from a seeded generator whose output
// the language fixes.
class SyntheticTableWriter {
public:
    explicit SyntheticTableWriter(const SyntheticTableOptions& options) : codes_(options.scale), random_(options.seed) {}

    TableTexts write() {
        writeValidationLists();
        writeLists();
        writeRuleDefs();
        writeTriggers();
        writeCombinations();
        writeCodes();
        writeTrimpoints();
        TableTexts tables;
        const std::string* texts[7] = {&validationLists_, &lists_, &ruleDefs_, &triggers_,
                                       &combinations_, &codeTable_, &trimpoints_};
        for (int i = 0; i < 7; ++i) tables.files[kTableFileNames[i]] = std::move(*texts[i]);
        return tables;
    }

private:
    size_t scaled(double count) const { return codes_.scaled(count); }
    size_t pick(size_t count) { return count ? random_() % count : 0; }
    const std::string& pickFrom(const std::vector<std::string>& from) { return from[pick(from.size())]; }

    void validationList(const std::string& list, const std::vector<std::string>& values) {
        for (const std::string& value : values) validationLists_ += list + "," + value + "\n";
    }

    void writeValidationLists() {
        const SyntheticCodes& c = codes_;
        validationList("YESNO", {"Y", "N"});
        validationList("SEX", c.sexes);
        validationList("ADMIMETH", c.admissionMethods);
        validationList("ADMISORC", c.admissionSources);
        validationList("DISDEST", c.dischargeDestinations);
        validationList("DISMETH", c.dischargeMethods);
        validationList("CLASSPAT", c.patientClasses);
        validationList("NEOCARE", c.neonatalCare);
        validationList("MAINSPEF", c.specialties);
        validationList("TRETSPEF", c.specialties);
        validationList("FIRSTATT", c.firstAttendances);
        validationList("Age", c.ages);
        validationList("Age_days", c.ages);
        validationList("EpiDur", c.dayCounts);
        validationList("ACCDays", c.ages);
        validationList("EPIORDER", c.episodeOrders);
        validationList("GestLen", c.gestationWeeks);
        validationList("PerWtBand", c.weightBands);
        validationList("CCAC", c.activities);
        validationList("ACC_CCUF", c.adultUnitFunctions);
        validationList("PCC_CCUF", c.paediatricUnitFunctions);
        validationList("NCC_CCUF", c.neonatalUnitFunctions);
        validationList("Invest", c.investigations);
        validationList("Treat", c.treatments);
        validationList("AEPatGroup", c.patientGroups);
        validationList("RenalMod", c.renalModalities);
        validationList("RenalSite", c.renalSites);
        validationList("RenalAccess", c.renalAccesses);
        validationList("RenalBBV", c.virusMarkers);
        validationList("ICD", c.diagnoses);
        // Approach and site codes are procedure codes too.
        validationList("OPCS", c.procedures);
        validationList("OPCS", c.approaches);
        validationList("OPCS", c.sites);
    }

    void writeLists() {
        std::string& out = lists_;
        const auto add = [&out](const std::string& list, const std::string& code, long value) {
            out += list + "," + code + "," + std::to_string(value) + "\n";
        };
        // The value is drawn after the code: the order in which a call's
        // arguments are evaluated is not fixed, and the tables must not
        // depend on the compiler.
        const auto ranked = [this, &add](const std::string& list, const std::string& code, size_t values) {
            add(list, code, long(pick(values)) + 1);
        };
        const SyntheticCodes& c = codes_;
        for (const std::string& a : c.approaches) add("Approach", a, 1);
        for (const std::string& s : c.sites) add("Site", s, 1);
        for (const std::string& d : c.diagnoses) add("DiagHier", d, long(pick(9999)) + 1);
        for (const std::string& p : c.procedures) add("ProcHier", p, long(pick(9999)) + 1);
        for (const char* hierarchy : {"PCCHier", "NCCHier"})
            for (const std::string& a : c.activities) add(hierarchy, a, long(pick(99)));
        for (size_t i = 0; i < 100; ++i) add("PNCO", pickFrom(c.diagnoses), 1);
        for (size_t i = 0; i < 100; ++i) ranked("MTPH", pickFrom(c.procedures), 99);
        // Age and sex lists of the gates, so that gates pass for some records.
        for (size_t age = 0; age <= 120; ++age) add(age < 18 ? "GateChild" : "GateAdult", std::to_string(age), 1);
        for (size_t age = 65; age <= 120; ++age) add("GateOlder", std::to_string(age), 1);
        add("GateMale", "1", 1);
        add("GateFemale", "2", 1);
        // Complication lists (their names mark the comorbidity array).
        for (size_t list = 0; list < scaled(300); ++list) {
            const std::string name = "CC" + std::to_string(list) + "_CC";
            ccLists_.push_back(name);
            for (size_t n = 10 + pick(30); n > 0; --n) ranked(name, pickFrom(c.diagnoses), 3);
        }
        // Code lists of the rules: diagnoses, procedures, or procedure levels for nesting.
        for (size_t list = 0; list < scaled(3000); ++list) {
            const std::string name = "L" + std::to_string(list);
            const size_t kind = list % 3;
            (kind == 0 ? diagnosisLists_ : kind == 1 ? procedureLists_ : levelLists_).push_back(name);
            for (size_t n = 5 + pick(30); n > 0; --n) {
                if (kind == 0) add(name, pickFrom(c.diagnoses), 1);
                if (kind == 1) ranked(name, pickFrom(c.procedures), 5);
                if (kind == 2) ranked(name, pick(4) ? pickFrom(c.sites) : pickFrom(c.procedures), 3);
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
        static const char* const kAgeGates[] = {"GateChild", "GateAdult", "GateOlder"};
        static const char* const kSexGates[] = {"GateMale", "GateFemale"};
        for (size_t g = 0; g < 200; ++g) {
            gates_.push_back(std::string("G").append(std::to_string(g)));
            if (g % 2)
                rule(gates_.back(), "DataItemInList", "SEX", "1", "1", "0", kSexGates[pick(2)]);
            else
                rule(gates_.back(), "DataItemInList", "Age", "1", "1", "0", kAgeGates[pick(3)]);
        }
        const size_t rows = scaled(30000);
        for (size_t written = 201; written < rows;) {
            const std::string set = std::string("R").append(std::to_string(ruleSets_.size()));
            ruleSets_.push_back(set);
            for (size_t n = 1 + pick(5); n > 0 && written < rows; --n, ++written) {
                switch (pick(10)) {
                    case 0: rule(set, "DataItemInList", "Diagnosis", "1", "1", "0", pickFrom(diagnosisLists_)); break;
                    case 1: rule(set, "DataItemInList", "Diagnosis", "2", "13", "0", pickFrom(ccLists_)); break;
                    case 2: rule(set, "DataItemInList", "Procedure", "1", "24", "0", pickFrom(procedureLists_)); break;
                    case 3: rule(set, "AllDataItemInList", "Procedure", "1", "24", "0", pickFrom(procedureLists_)); break;
                    case 4: rule(set, "NestedDataItemInList", "Procedure", "1", "24", "2", pickFrom(levelLists_)); break;
                    case 5: {
                        const std::string threshold = std::to_string(2 + pick(6));
                        rule(set, "SumListValues", "Procedure", "1", "24", threshold, pickFrom(procedureLists_));
                        break;
                    }
                    case 6: {
                        const std::string threshold = std::to_string(1 + pick(4));
                        rule(set, "SumDistinctValues", "DiagnosisCC", "1", "12", threshold, pickFrom(ccLists_));
                        break;
                    }
                    case 7: rule(set, "RelDataItemInList", "Procedure", "1", "24", "0", pickFrom(levelLists_)); break;
                    case 8: rule(set, "NextDataItemInList", "Procedure", "1", "24", "0", pickFrom(levelLists_)); break;
                    default: rule(set, "DataItemInList", "EpiDur", "1", "4", "0", pickFrom(diagnosisLists_)); break;
                }
            }
        }
    }

    enum class LastEntry { AlwaysMatches, LikeTheOthers };

    // The entries of one trigger code: consecutive rows mostly share a gate.
    // A code whose last entry always matches always gives an HRG.
    void triggerRows(const std::string& component, const std::string& kind, const std::string& code, size_t entries,
                     LastEntry last = LastEntry::AlwaysMatches, const std::vector<std::string>* hrgs = nullptr) {
        const std::string* gate = pick(3) ? &gates_[0] : &pickFrom(gates_);
        for (size_t n = 0; n < entries; ++n) {
            if (pick(4) == 0) gate = pick(2) ? &kTrue : &pickFrom(gates_);
            const bool fallback = n + 1 == entries && last == LastEntry::AlwaysMatches;
            const std::string& ruleSet = fallback ? kTrue : pickFrom(ruleSets_);
            triggers_ += component + "," + kind + "," + code + "," + ruleSet + "," + pickFrom(hrgs ? *hrgs : codes_.hrgs) +
                         ",," + (fallback ? kTrue : *gate) + ",\n";
        }
    }

    // An invalid primary diagnosis: every entry gives the error HRG and its code.
    void faultyDiagnosisRows(const std::string& code, size_t entries) {
        for (size_t n = 0; n < entries; ++n)
            triggers_ += "Core1,ICD," + code + "," + (n + 1 == entries ? kTrue : pickFrom(ruleSets_)) + ",UZ01Z,,TRUE,UZ01\n";
    }

    // Burns' first stage names, in its last column, the key of its second stage.
    void burnsRows(size_t entries) {
        for (size_t n = 0; n < entries; ++n) {
            const std::string key = "BK" + twoDigits(n);
            // One draw a statement: the order in which operands are evaluated is not fixed.
            const std::string& ruleSet = pickFrom(ruleSets_);
            const std::string& hrg = pickFrom(codes_.hrgs);
            triggers_ += "Core7,Default,0," + ruleSet + "," + hrg + ",," + pickFrom(gates_) + "," + key + "\n";
            triggerRows("Core3", "HRG6", key, 2, LastEntry::LikeTheOthers);
        }
    }

    void writeTriggers() {
        const SyntheticCodes& c = codes_;
        triggers_ += "Component,CodeKind,TriggerCode,RuleSet,HRG,Unused,GateRuleSet,ErrorCode\n";
        for (size_t i = 0; i < c.diagnoses.size(); ++i) {
            if (SyntheticCodes::faultyDiagnosis(i))
                faultyDiagnosisRows(c.diagnoses[i], 1 + pick(5));
            else
                triggerRows("Core1", "ICD", c.diagnoses[i], 1 + pick(5));
        }
        for (const std::string& p : c.procedures) triggerRows("Core1", "OPCS", p, 1 + pick(8));
        // Programme budgeting categories ("13X", reported as "PBC13X") by primary diagnosis.
        std::vector<std::string> categories;
        for (size_t i = 0; i < 60; ++i) categories.push_back(twoDigits(i % 30 + 1) + char('A' + i / 30));
        for (const std::string& d : c.diagnoses) triggerRows("PBC1", "ICD", d, 1, LastEntry::AlwaysMatches, &categories);
        for (size_t i = 0; i < scaled(2000); ++i) triggerRows("Core4", "ICD", pickFrom(c.diagnoses), 1);
        for (size_t i = 0; i < scaled(1000); ++i) triggerRows("Core4", "Combination", pickFrom(c.procedures), 1);
        // Global exceptions and burns apply to every record, but match few.
        triggerRows("Core5", "Default", "0", 20, LastEntry::LikeTheOthers);
        burnsRows(20);
        for (size_t i = 0; i < scaled(500); ++i) triggerRows("URad", "Combination", pickFrom(c.procedures), 1);
        for (const char* component : {"Uassess", "UChem1", "UChem2", "UDrugs", "URad", "URadiot1", "URadiot2", "Urehab", "URenal"})
            for (size_t i = 0; i < scaled(400); ++i) triggerRows(component, "OPCS", pickFrom(c.procedures), 1);
        // Specialist palliative care and the unbundled specialty step, by treatment specialty.
        for (size_t i = 0; i < 10; ++i) {
            for (const char* component : {"USPC1", "USPC2", "UNPCC"})
                triggerRows(component, "TRETSPEF", c.specialties[(i * 7 + 3) % c.specialties.size()], 2,
                            LastEntry::LikeTheOthers);
        }
        triggerRows("USPC3", "SPC", "SPC3", 3, LastEntry::LikeTheOthers);
        for (const std::string& a : c.activities) {
            triggerRows("PCC1", "CCAC", a, 2);
            triggerRows("NCC1", "CCAC", a, 2);
        }
        for (size_t i = 0; i < 50; ++i) triggerRows("PCC2", "HRG6", pickFrom(c.hrgs), 2, LastEntry::LikeTheOthers);
        for (const std::string& u : c.adultUnitFunctions) triggerRows("ACC1", "ACC_CCUF", u, 2);
        // Every pair of investigation and treatment has its HRG.
        for (const std::string& investigation : c.investigations)
            for (const std::string& treatment : c.treatments)
                triggerRows("EM", "Combination", "I " + investigation + "+T " + treatment, 1);
        for (const std::string& g : c.patientGroups) triggerRows("EM", "AEPatGroup", g, 1, LastEntry::LikeTheOthers);
        for (const std::string& m : c.renalModalities) triggerRows("Renal", "RenalMod", m, 2);
    }

    void writeCombinations() {
        combinations_ += "Code,RuleSet,Result\n";
        for (size_t i = 0; i < scaled(2000); ++i) {
            const std::string& code = pickFrom(codes_.procedures);
            const std::string& ruleSet = pickFrom(ruleSets_);
            combinations_ += code + "," + ruleSet + "," + pickFrom(codes_.procedures) + "\n";
        }
    }

    void writeCodes() {
        for (int uz = 1; uz <= 21; ++uz)
            codeTable_ += "HRG6,1,UZ" + twoDigits(size_t(uz)) + "Z,Error HRG " + std::to_string(uz) + "\n";
        for (size_t i = 0; i < 20; ++i) codeTable_ += "HRG5,1," + codes_.hrgs[i] + ",Not an error HRG\n";
    }

    void writeTrimpoints() {
        trimpoints_ += "HRG,Description,Unused,EpisodeTrimpoint,SpellTrimpointElective,SpellTrimpointOther\n";
        for (const std::string& h : codes_.hrgs) {
            const size_t episode = 1 + pick(60);
            const size_t elective = episode + pick(5);
            trimpoints_ += h + ",Synthetic,," + std::to_string(episode) + "," + std::to_string(elective) + "," +
                           std::to_string(episode + pick(20)) + "\n";
        }
    }

    const std::string kTrue = "TRUE";
    const SyntheticCodes codes_;
    std::mt19937 random_;
    std::vector<std::string> ccLists_, diagnosisLists_, procedureLists_, levelLists_, gates_, ruleSets_;
    std::string validationLists_, lists_, ruleDefs_, triggers_, combinations_, codeTable_, trimpoints_;
};

// The date a number of days after 1 April 2020, as "YYYYMMDD".
std::string dateAfterStart(size_t days) {
    // Days from the civil epoch 0000-03-01, so that leap days come last in a year.
    long long serial = 737515 + (long long)days;  // 2020-04-01
    const long long era = serial / 146097;
    const long long dayOfEra = serial - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long shiftedMonth = (5 * dayOfYear + 2) / 153;
    const long long day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const long long month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return std::to_string(year) + (month < 10 ? "0" : "") + std::to_string(month) + (day < 10 ? "0" : "") +
           std::to_string(day);
}

// Requests of one mode whose every value is in the synthetic set's
// validation lists and whose codes have trigger rows there.
class SyntheticRequestWriter {
public:
    explicit SyntheticRequestWriter(const SyntheticRequestOptions& options)
        : codes_(options.tables.scale), random_(options.seed), records_(options.records) {}

    bool knows(const std::string& mode) const {
        static const char* const kModes[] = {"APC", "ACC", "PCC", "NCC", "NAC", "EM", "NRD"};
        return std::find(std::begin(kModes), std::end(kModes), mode) != std::end(kModes);
    }

    std::string request(const std::string& mode, size_t number) {
        out_.assign("{\"Group\":\"").append(mode).append("\",\"Spell\":{\"Id\":\"synthetic-");
        out_.append(std::to_string(number + 1)).append("\",\"Episodes\":[");
        const size_t records = records_ ? records_ : 1 + pick(5);
        if (mode == "APC") spell(records);
        if (mode == "ACC") adultPeriods(records);
        if (mode == "PCC" || mode == "NCC") stay(mode, records);
        if (mode == "NAC") outpatientAttendance();
        if (mode == "EM") emergencyAttendance();
        if (mode == "NRD") renalRecord();
        out_.append("]}}");
        return out_;
    }

private:
    size_t pick(size_t count) { return count ? random_() % count : 0; }
    const std::string& pickFrom(const std::vector<std::string>& from) { return from[pick(from.size())]; }
    std::vector<const std::string*> draw(size_t count, const std::vector<std::string>& from) {
        std::vector<const std::string*> drawn;
        for (; count > 0; --count) drawn.push_back(&pickFrom(from));
        return drawn;
    }
    const std::string& usableDiagnosis() {
        size_t index = pick(codes_.diagnoses.size());
        while (SyntheticCodes::faultyDiagnosis(index)) index = (index + 1) % codes_.diagnoses.size();
        return codes_.diagnoses[index];
    }

    void item(const char* name, const std::string& value) {
        out_.append("\"").append(name).append("\":\"").append(value).append("\",");
    }
    // The last item of a record: an array, closing the record.
    void lastArray(const char* name, const std::vector<const std::string*>& values) {
        out_.append("\"").append(name).append("\":[");
        for (size_t i = 0; i < values.size(); ++i) out_.append(i ? ",\"" : "\"").append(*values[i]).append("\"");
        out_.append("]");
    }
    void array(const char* name, const std::vector<const std::string*>& values) {
        lastArray(name, values);
        out_.append(",");
    }
    void beginRecord(size_t index) {
        if (index) out_.append(",");
        out_.append("{");
        item("Id", std::to_string(index + 1));
    }

    void spell(size_t episodes) {
        // What the spell validator requires to be the same in every episode.
        const std::string& age = codes_.ages[18 + pick(70)];
        const std::string& sex = codes_.sexes[1 + pick(2)];
        const std::string& patientClass = pickFrom(codes_.patientClasses);
        const std::string& source = pickFrom(codes_.admissionSources);
        const std::string& method = pickFrom(codes_.admissionMethods);
        for (size_t e = 0; e < episodes; ++e) {
            beginRecord(e);
            item("PROCODET", "RXX");
            item("Age", age);
            item("SEX", sex);
            item("CLASSPAT", patientClass);
            item("ADMISORC", source);
            item("ADMIMETH", method);
            item("DISDEST", pickFrom(codes_.dischargeDestinations));
            item("DISMETH", codes_.dischargeMethods[pick(2)]);
            item("EpiDur", std::to_string(pick(30)));
            item("MAINSPEF", pickFrom(codes_.specialties));
            item("TRETSPEF", pickFrom(codes_.specialties));
            item("NEOCARE", "8");
            std::vector<const std::string*> diagnoses;
            for (size_t n = 1 + pick(6); n > 0; --n) diagnoses.push_back(&usableDiagnosis());
            array("Diagnosis", diagnoses);
            std::vector<const std::string*> procedures;
            for (size_t n = pick(7); n > 0; --n) {
                procedures.push_back(&pickFrom(codes_.procedures));
                if (pick(4) == 0) procedures.push_back(&pickFrom(codes_.sites));
            }
            lastArray("Procedure", procedures);
            out_.append("}");
        }
    }

    void adultPeriods(size_t periods) {
        for (size_t p = 0; p < periods; ++p) {
            beginRecord(p);
            item("ACC_CCUF", pickFrom(codes_.adultUnitFunctions));
            const size_t level2 = pick(6), level3 = pick(6);
            for (const char* count : {"BCSD", "ACSD", "BRSD", "ARSD", "RSD", "NSD", "DSD", "LSD"})
                item(count, std::to_string(pick(4)));
            item("CCL2D", std::to_string(level2));
            item("CCL3D", std::to_string(level3));
            const size_t start = pick(300);
            item("CC_Start_Date", dateAfterStart(start));
            out_.append("\"CC_Discharge_Date\":\"").append(dateAfterStart(start + level2 + level3)).append("\"}");
        }
    }

    // A critical care stay: one record a day, on consecutive dates.
    void stay(const std::string& mode, size_t days) {
        const bool neonatal = mode == "NCC";
        const size_t start = pick(300);
        const std::string discharge = dateAfterStart(start + days - 1);
        const std::string& dischargeMethod = codes_.dischargeMethods[pick(2)];
        const std::string& unit = neonatal ? pickFrom(codes_.neonatalUnitFunctions) : pickFrom(codes_.paediatricUnitFunctions);
        const size_t ageInDays = pick(60);
        const std::string& gestation = pickFrom(codes_.gestationWeeks);
        const size_t kilograms = 1 + pick(4);
        const std::string weight = std::to_string(kilograms) + "." + std::to_string(100 + pick(900));
        for (size_t d = 0; d < days; ++d) {
            beginRecord(d);
            item("PROCODET", "RXX");
            item("CCDate", dateAfterStart(start + d));
            item("DISDATE", discharge);
            item("DISMETH", dischargeMethod);
            item(neonatal ? "NCC_CCUF" : "PCC_CCUF", unit);
            if (neonatal) {
                item("Age_days", codes_.ages[std::min<size_t>(ageInDays + d, 120)]);
                item("GestLen", gestation);
                item("PerWt", weight);
            }
            lastArray("CCAC", draw(1 + pick(3), codes_.activities));
            out_.append("}");
        }
    }

    void outpatientAttendance() {
        beginRecord(0);
        item("Age", pickFrom(codes_.ages));
        item("SEX", codes_.sexes[1 + pick(2)]);
        item("MAINSPEF", pickFrom(codes_.specialties));
        item("TRETSPEF", pickFrom(codes_.specialties));
        item("FIRSTATT", pickFrom(codes_.firstAttendances));
        lastArray("Procedure", draw(pick(4), codes_.procedures));
        out_.append("}");
    }

    void emergencyAttendance() {
        beginRecord(0);
        item("Age", pickFrom(codes_.ages));
        item("AEPatGroup", pickFrom(codes_.patientGroups));
        array("Invest", draw(1 + pick(3), codes_.investigations));
        lastArray("Treat", draw(1 + pick(3), codes_.treatments));
        out_.append("}");
    }

    void renalRecord() {
        beginRecord(0);
        item("Age", pickFrom(codes_.ages));
        item("RenalMod", pickFrom(codes_.renalModalities));
        item("RenalSite", pickFrom(codes_.renalSites));
        item("RenalAccess", pickFrom(codes_.renalAccesses));
        item("HBV", pickFrom(codes_.virusMarkers));
        item("HCV", pickFrom(codes_.virusMarkers));
        out_.append("\"HIV\":\"").append(pickFrom(codes_.virusMarkers)).append("\"}");
    }

    const SyntheticCodes codes_;
    std::mt19937 random_;
    size_t records_;
    std::string out_;
};

}  // namespace

TableTexts synthesizeTables(const SyntheticTableOptions& options) {
    return SyntheticTableWriter(options).write();
}

std::vector<std::string> syntheticRequests(const SyntheticRequestOptions& options) {
    std::vector<std::string> requests;
    SyntheticRequestWriter writer(options);
    if (!writer.knows(options.mode)) return requests;
    requests.reserve(options.count);
    for (size_t n = 0; n < options.count; ++n) requests.push_back(writer.request(options.mode, n));
    return requests;
}

}  // namespace casemix
