#include "modes/NACProcessor.h"
#include "grouping/UngroupedHrg.h"

#include <optional>
#include "rules/GroupingObserver.h"

#include "grouping/CodeCase.h"

namespace casemix {

bool NACProcessor::prepare(const ReferenceDatabase& database) {
    validator_ = std::make_unique<EpisodeValidator>(database);
    // Unchecked: a missing validation list only leaves its field unchecked.
    validator_->addRule("Age", false, "Age");
    validator_->addRule("SEX", false, "SEX");
    validator_->addRule("MAINSPEF", false, "MAINSPEF");
    validator_->addRule("TRETSPEF", false, "TRETSPEF");
    validator_->addRule("FIRSTATT", false, "FIRSTATT");
    validator_->addRule("OPCS", true, "Procedure");
    ready_ = false;
    if (!prepareComponents(database)) return false;
    database_ = &database;
    ready_ = true;
    setFieldLists({"Age", "SEX", "MAINSPEF", "TRETSPEF", "FIRSTATT", "Procedure"}, {},
                  {"HRG", "GroupingMethodFlag", "DGVP", "ALT_HRG", "UnbundledHRG"});
    return true;
}

bool NACProcessor::prepareComponents(const ReferenceDatabase& database) {
    // A component left from an earlier preparation must not point into reloaded tables.
    engine_ = RuleEngine();
    codeDeletion_ = CodeDeleteLogic();
    combination_ = ProcedureCodeCombination();
    unbundling_ = NacUnbundling();
    palliativeCare_ = NacPalliativeCare();
    procedureComponent_ = ProcedureComponent();
    grouping_ = NacGrouping();
    database_ = nullptr;
    return codeDeletion_.prepare(database) && engine_.prepare(database) &&
           combination_.prepare(codeDeletion_, engine_, database) &&
           unbundling_.prepare(engine_, codeDeletion_, database) && palliativeCare_.prepare(engine_, database) &&
           procedureComponent_.prepare(engine_, database) && grouping_.prepare(engine_, database);
}

bool NACProcessor::process(SpellRecord& spell) const {
    spell.success = false;
    if (!validator_) {
        spell.addError(messageError("PLUGIN", "NAC Processor has not been initalised"));
        return false;
    }
    if (spell.episodes.empty()) return true;
    bool allGrouped = true;
    for (EpisodeRecord& attendance : spell.episodes) {
        if (!groupAttendance(attendance)) allGrouped = false;
    }
    spell.success = allGrouped;
    return true;
}

bool NACProcessor::checkAttendance(EpisodeRecord& attendance) const {
    attendance.arrayRef("Diagnosis");
    attendance.arrayRef("DiagnosisCC");
    upperCaseCodes(attendance.arrayRef("Procedure"));
    return validator_->validate(attendance);
}

bool NACProcessor::groupAttendance(EpisodeRecord& attendance) const {
    attendance.success = false;
    std::optional<ObservedStep> step;
    const auto next = [&](const char* name) {
        step.reset();
        step.emplace(attendance, name);
    };
    next("Validation");
    const bool valid = checkAttendance(attendance);
    next("Preparation");
    attendance.arrayRef("ProcedureOld") = attendance.arrayRef("Procedure");
    attendance.setValue("EpiDur", "0");
    next("Code combination");
    combination_.apply(attendance);
    next("Unbundling");
    const bool unbundled = unbundling_.apply(attendance);
    next("Palliative care");
    palliativeCare_.apply(attendance);
    next("Procedure");
    procedureComponent_.apply(attendance);
    next("Grouping");
    grouping_.apply(attendance);
    next("Outcome");

    bool grouped = true;
    // Components that could not be prepared found nothing, so the HRG they would have given is unknown.
    if (!unbundled || !valid || !ready_) {
        attendance.setValue("HRG", kUngroupedHrg);
        attendance.setValue("GroupingMethodFlag", "U");
        grouped = false;
    }
    if (attendance.valueRef("HRG") == "UZ01Z") attendance.setValue("ALT_HRG", "");
    // An attendance forced to the error HRG is not a success, even when no entry names the fault.
    attendance.success = grouped && attendance.errors.empty();
    return attendance.success;
}

}  // namespace casemix
