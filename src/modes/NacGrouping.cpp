#include "modes/NacGrouping.h"

#include "grouping/RankedCode.h"

namespace casemix {
namespace {

void setHrg(EpisodeRecord& attendance, const std::string& hrg, const char* flag) {
    attendance.setValue("HRG", hrg);
    attendance.setValue("GroupingMethodFlag", flag);
}

// The fixed consultation HRGs: first attendance kind by whether the
// attendance carried a multi-professional or multi-disciplinary code.
const char* consultationHrg(const std::string& firstAttendance, bool multiProfessional) {
    if (firstAttendance == "3") return multiProfessional ? "WF02D" : "WF01D";
    if (firstAttendance == "4") return multiProfessional ? "WF02C" : "WF01C";
    if (firstAttendance == "1") return multiProfessional ? "WF02B" : "WF01B";
    return multiProfessional ? "WF02A" : "WF01A";
}

bool hasMultiProfessionalCode(const TextList& procedures) {
    for (const std::string& code : procedures) {
        if (code == "X622" || code == "X623") return true;
    }
    return false;
}

}  // namespace

bool NacGrouping::prepare(const RuleEngine& engine, const ReferenceDatabase& database) {
    defaults_ = {};
    procedureTriggers_.reset();
    procedureHierarchy_ = database.findCodeList("ProcHier");
    if (procedureHierarchy_ == nullptr) return false;
    TriggerLookup defaultTriggers;
    const bool ready = procedureTriggers_.prepare(engine, database, "Core1", "OPCS") &&
                       defaultTriggers.prepare(engine, database, "Core5", "Default");
    if (!ready) {
        procedureHierarchy_ = nullptr;
        procedureTriggers_.reset();
        return false;
    }
    // A table without the trigger code "0" simply gives no default match.
    defaults_ = defaultTriggers.find("0");
    return true;
}

void NacGrouping::apply(EpisodeRecord& attendance) const {
    if (procedureHierarchy_ == nullptr) return;
    if (!attendance.errors.empty()) {
        setHrg(attendance, "UZ01Z", "U");
        return;
    }
    const std::string& procedureHrg = attendance.valueRef("ProcHRG");
    if (!procedureHrg.empty()) {
        setHrg(attendance, procedureHrg, "P");
        return;
    }
    const TextList& procedures = attendance.arrayRef("Procedure");
    if (groupByX62Code(attendance, procedures)) return;
    if (groupByDefault(attendance)) return;
    const bool multiProfessional = hasMultiProfessionalCode(procedures);
    setHrg(attendance, consultationHrg(attendance.valueRef("FIRSTATT"), multiProfessional), "O");
}

bool NacGrouping::groupByX62Code(EpisodeRecord& attendance, const TextList& procedures) const {
    const RankedCode dominant = highestRanked(procedures, *procedureHierarchy_, "X62");
    if (!dominant.found()) return false;
    TriggerMatch match;
    const TriggerEntry* entry = procedureTriggers_.match(attendance, procedures[dominant.position], false, match);
    if (entry == nullptr) return false;
    if (entry->errorCode.starts_with("UZ")) attendance.setValue("HRG_ERROR", entry->errorCode);
    setHrg(attendance, entry->hrg, "P");
    return true;
}

bool NacGrouping::groupByDefault(EpisodeRecord& attendance) const {
    TriggerMatch match;
    const TriggerEntry* entry = firstMatch(procedureTriggers_.engine(), attendance, defaults_, false, match);
    if (entry == nullptr) return false;
    setHrg(attendance, entry->hrg, "G");
    return true;
}

}  // namespace casemix
