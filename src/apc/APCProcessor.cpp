#include "apc/APCProcessor.h"

#include <algorithm>
#include <optional>

#include "apc/AgeAdmissionTypes.h"
#include "apc/EpisodeDurations.h"
#include "apc/HrgChoice.h"
#include "apc/ItemCopy.h"
#include "apc/SpellProcedureList.h"
#include "grouping/CodeCase.h"
#include "rules/GroupingObserver.h"

namespace casemix {
namespace {

// Code validity faults of the spell's codes were reported on their episodes already.
bool reportedOnEpisodes(const ErrorEntry& entry) {
    switch (entry.code) {
        case UZ01: case UZ02: case UZ05: case UZ06: case UZ03: case UZ04: return true;
        default: return false;
    }
}

// The positions of the episode's field rules, in the order they are added.
enum EpisodeRule : size_t {
    AgeRule, SexRule, SourceRule, MethodRule, DestinationRule, DischargeRule, MainSpecialtyRule, SpecialtyRule,
    NeonatalRule, DiagnosisRule, ProcedureRule, DurationRule, PatientClassRule, CriticalCareRule, RehabilitationRule,
    PalliativeCareRule, IdRule, ProviderRule, EpisodeRuleCount
};

}  // namespace

bool APCProcessor::addEpisodeRules(EpisodeValidator& validator) const {
    const bool added[EpisodeRuleCount] = {
        validator.addRule("Age", false, "0", "Age"),
        validator.addRule("SEX", false, "SEX"),
        validator.addRule("ADMISORC", false, "ADMISORC"),
        validator.addRule("ADMIMETH", false, "ADMIMETH"),
        validator.addRule("DISDEST", false, "DISDEST"),
        validator.addRule("DISMETH", false, "DISMETH"),
        validator.addRule("MAINSPEF", false, "MAINSPEF"),
        validator.addRule("TRETSPEF", false, "TRETSPEF"),
        validator.addRule("NEOCARE", true, "NEOCARE"),
        validator.addRule("ICD", true, "Diagnosis"),
        validator.addRule("OPCS", true, "Procedure"),
        validator.addRule("EpiDur", false, "0", "", "EpiDurV", "EpiDur"),
        validator.addRule("CLASSPAT", false, "CLASSPAT"),
        validator.addRule("EpiDur", true, "0", "CRITICALCAREDAYS"),
        validator.addRule("EpiDur", true, "0", "REHABILITATIONDAYS"),
        validator.addRule("EpiDur", true, "0", "SPCDAYS"),
        validator.addRule("EPIORDER", true, "Id"),
        validator.addRule("", false, "PROCODET"),
    };
    return std::all_of(std::begin(added), std::end(added), [](bool ruleAdded) { return ruleAdded; });
}

bool APCProcessor::prepare(const ReferenceDatabase& database) {
    // Nothing of an earlier preparation may survive: its references may point
    // into tables that have been reloaded since.
    codeDelete_ = CodeDeleteLogic{};
    codeCombination_ = ProcedureCodeCombination{};
    unbundled_ = UnbundledHrgComponent{};
    palliativeCare_ = PalliativeCareComponent{};
    engine_ = RuleEngine{};
    trauma_ = TraumaComponent{};
    burns_ = BurnsComponent{};
    globalException_ = GlobalException{};
    episodeCategory_ = ProgrammeBudgetingCategory{};
    procedure_ = ProcedureComponent{};
    diagnosis_ = DiagnosisComponent{};
    spellBuilder_ = SpellBuilder{};
    spellCategory_ = ProgrammeBudgetingCategory{};
    trimpoints_ = TrimpointComponent{};
    database_ = nullptr;
    ready_ = false;

    episodeValidator_ = std::make_unique<EpisodeValidator>(database);
    everyEpisodeRuleAdded_ = addEpisodeRules(*episodeValidator_);
    spellValidator_ = std::make_unique<SpellValidator>(database);
    spellValidator_->addRule("", false, "Id");
    for (const char* field : {"SEX", "CLASSPAT", "ADMIMETH", "ADMISORC"}) spellValidator_->addConsistencyField(field);

    if (!engine_.prepare(database)) return false;
    if (!codeDelete_.prepare(database)) return false;
    if (!codeCombination_.prepare(codeDelete_, engine_, database)) return false;
    if (!unbundled_.prepare(engine_, codeDelete_, database)) return false;
    if (!palliativeCare_.prepare(engine_, database)) return false;
    if (!burns_.prepare(engine_, database)) return false;
    if (!trauma_.prepare(engine_, database)) return false;
    if (!procedure_.prepare(engine_, database)) return false;
    if (!globalException_.prepare(engine_, database)) return false;
    if (!diagnosis_.prepare(engine_, database)) return false;
    if (!episodeCategory_.prepare(engine_, database)) return false;
    if (!spellBuilder_.prepare(database)) return false;
    database_ = &database;
    if (!spellCategory_.prepare(engine_, database)) return false;
    trimpoints_.prepare(database.trimpoints());
    ready_ = true;

    setFieldLists({"PROCODET", "Age", "SEX", "CLASSPAT", "ADMISORC", "ADMIMETH", "DISDEST", "DISMETH", "EpiDur",
                   "MAINSPEF", "NEOCARE", "TRETSPEF", "Diagnosis", "Procedure", "CRITICALCAREDAYS",
                   "REHABILITATIONDAYS", "SPCDAYS"},
                  {"HRG", "GroupingMethodFlag", "DGVP", "PDiag", "SDiag", "EpiCount", "EpiDur", "SpellReportingEpiDur",
                   "SpellTrimpoint", "SpellExcessBeddays", "CRITICALCAREDAYS", "PBC", "UnbundledHRG", "SpellSSC", "BP"},
                  {"HRG", "GroupingMethodFlag", "DGVP", "PBC", "EpiDur", "ReportingEpiDur", "Trimpoint",
                   "ExcessBeddays", "SpellReportFlag", "UnbundledHRG", "SSC"});
    return true;
}

bool APCProcessor::checkEpisode(EpisodeRecord& episode, CheckedItems& items) const {
    if (!episodeValidator_) return false;
    bool valid = true;
    std::string* id = episode.findValue("Id");
    if (!id || id->empty()) {
        episode.addError(plainError("Id", "", IsBlank, EpisodeSection));
        valid = false;
    }
    TextList* diagnoses = episode.findArray("Diagnosis");
    if (diagnoses && !diagnoses->empty() && !diagnoses->front().empty()) {
        upperCaseCodes(*diagnoses);
    } else {
        diagnoses = &episode.arrayRef("Diagnosis");
        episode.addError(indexedError("Diagnosis", "", 0, IsBlank, EpisodeSection));
        valid = false;
    }
    TextList& procedures = episode.arrayRef("Procedure");
    upperCaseCodes(procedures);
    items.diagnoses = diagnoses;
    items.procedures = &procedures;
    if (!everyEpisodeRuleAdded_) {
        const bool rulesPassed = episodeValidator_->validate(episode);
        return valid && rulesPassed;
    }

    // The rules of these fields add them blank when missing, so reading them
    // here first changes nothing; the others read their own.
    items.age = &episode.valueRef("Age");
    items.admissionMethod = &episode.valueRef("ADMIMETH");
    items.specialty = &episode.valueRef("TRETSPEF");
    items.duration = &episode.valueRef("EpiDur");
    items.patientClass = &episode.valueRef("CLASSPAT");
    EpisodeValidator::ReadField fields[EpisodeRuleCount];
    fields[AgeRule].value = items.age;
    fields[MethodRule].value = items.admissionMethod;
    fields[SpecialtyRule].value = items.specialty;
    fields[DiagnosisRule].elements = diagnoses;
    fields[ProcedureRule].elements = &procedures;
    fields[DurationRule].value = items.duration;
    fields[PatientClassRule].value = items.patientClass;
    fields[IdRule].value = id;
    const bool rulesPassed = episodeValidator_->validate(episode, fields);
    return valid && rulesPassed;
}

bool APCProcessor::groupEpisode(EpisodeRecord& episode, CheckedItems& items) const {
    bool valid = false;
    {
        const ObservedStep step(episode, "Validation");
        valid = checkEpisode(episode, items);
    }
    std::optional<ObservedStep> step;
    step.emplace(episode, "Preparation");
    TextList& diagnoses = items.diagnoses ? *items.diagnoses : episode.arrayRef("Diagnosis");
    TextList& procedures = items.procedures ? *items.procedures : episode.arrayRef("Procedure");
    items.reportFlag = &episode.valueRef("SpellReportFlag");
    *items.reportFlag = "0";
    if (auto [old, added] = episode.arrays.try_emplace("ProcedureOld"); added) {
        TextList& oldCodes = old->second;
        oldCodes = procedures;
    }
    if (items.duration)
        applyEpisodeDurations(episode, *items.duration, items.patientClass);
    else
        applyEpisodeDurations(episode);

    GateWriter gate(episode);
    // Each step is marked for an explanation; the marks cost a test of a null pointer.
    const auto next = [&](const char* name) {
        step.reset();
        step.emplace(episode, name);
    };
    next("Comorbidities");
    comorbidities_.apply(episode, diagnoses);
    next("Code combination");
    codeCombination_.apply(episode, procedures, gate);
    next("Unbundling");
    const bool unbundledValid = unbundled_.apply(episode, procedures, items.specialty, gate);
    next("Palliative care");
    palliativeCare_.apply(episode, items.specialty);
    next("Trauma");
    trauma_.apply(episode, diagnoses, procedures, gate);
    next("Burns");
    burns_.apply(episode);
    next("Procedure");
    procedure_.apply(episode, procedures, gate);
    next("Global exception");
    globalException_.apply(episode);
    next("Diagnosis");
    diagnosis_.apply(episode, diagnoses, gate);
    next("HRG choice");
    chooseHrg(episode);
    next("Programme budgeting category");
    episodeCategory_.apply(episode, diagnoses);

    next("Outcome");
    episode.success = ready_ && unbundledValid && valid && episode.errors.empty();
    if (!episode.success) markUngrouped(episode);
    next("Trim point");
    trimpoints_.apply(episode, false, items.duration, nullptr);
    return episode.success;
}

bool APCProcessor::process(SpellRecord& spell) const {
    bool allGrouped = true;
    CheckedItems items;  // of the last episode
    for (EpisodeRecord& episode : spell.episodes) {
        items = CheckedItems{};
        const bool grouped = groupEpisode(episode, items);
        allGrouped = allGrouped && grouped;
    }
    if (spell.episodes.size() == 1)
        groupOneEpisodeSpell(spell, items);
    else
        groupSpell(spell, allGrouped);
    return true;
}

// A spell of one episode is that episode: its items are the spell's outputs.
void APCProcessor::groupOneEpisodeSpell(SpellRecord& spell, const CheckedItems& items) const {
    EpisodeRecord& episode = spell.episodes.front();
    bool spellChecked = false;
    {
        const ObservedStep step(spell, "Spell validation");
        spellChecked = spellValidator_ && spellValidator_->validate(spell);
    }
    const ObservedStep step(episode, "Spell of one episode");
    const bool spellValid = episode.success && spellChecked;
    spell.outputRecord = &episode;

    if (items.reportFlag)
        *items.reportFlag = "1";
    else
        episode.setValue("SpellReportFlag", "1");
    // Each item is added only when absent, in one lookup.
    if (auto [count, added] = episode.values.try_emplace("EpiCount"); added) count->second = "1";
    if (std::string& days = episode.valueRef("CRITICALCAREDAYS"); days.empty()) days = "0";
    const TextList* diagnoses = items.diagnoses ? items.diagnoses : episode.findArray("Diagnosis");
    if (diagnoses && !diagnoses->empty()) {
        if (auto [primary, added] = episode.values.try_emplace("PDiag"); added) primary->second = diagnoses->front();
        if (diagnoses->size() > 1)
            if (auto [secondary, added] = episode.values.try_emplace("SDiag"); added) secondary->second = (*diagnoses)[1];
    }
    if (!isUngrouped(episode)) {
        TextList codes = episode.arrayRef("SSC");
        episode.arrayRef("SpellSSC") = std::move(codes);
    }
    const std::string& patientClass = copyValue(
        episode, "PSSCLASSPAT", items.patientClass ? items.patientClass : episode.findValue("CLASSPAT"));
    const std::string& age = copyValue(episode, "PSSAge", items.age ? items.age : episode.findValue("Age"));
    copyItem(episode, "SpellReportingEpiDur", episode, "ReportingEpiDur");
    copyItem(episode, "SpellEpiDurValue", episode, "EpiDurValue");
    if (!spellValid) markUngrouped(episode);
    applyAgeAdmissionTypes(episode, &age, &patientClass,
                           items.admissionMethod ? items.admissionMethod : episode.findValue("ADMIMETH"));
    trimpoints_.apply(episode, true, items.duration, items.admissionMethod);
    episode.success = !isUngrouped(episode);
    // The response reports the spell's own flag; here it is the episode's outcome.
    spell.success = episode.success;
}

void APCProcessor::groupSpell(SpellRecord& spell, bool allGrouped) const {
    std::optional<ObservedStep> step;
    const auto next = [&](const char* name) {
        step.reset();
        step.emplace(spell, name);
    };
    next("Spell validation");
    if (!spell.findValue("EpiCount")) spell.setValue("EpiCount", std::to_string(spell.episodes.size()));
    const bool spellChecked = spellValidator_ && spellValidator_->validate(spell);
    const bool spellValid = allGrouped && spellChecked;

    next("Spell procedures");
    assembleSpellProcedures(spell);
    next("Code combination");
    codeCombination_.apply(spell);
    next("Spell construction");
    spellBuilder_.apply(spell);
    next("Comorbidities");
    comorbidities_.apply(spell);
    next("Trauma");
    if (!spell.episodes.empty() && spell.episodes.front().findValue("TraumaHRG")) trauma_.apply(spell);
    next("Burns");
    burns_.apply(spell);
    next("Procedure");
    procedure_.apply(spell);
    next("Global exception");
    globalException_.apply(spell);
    next("Diagnosis");
    diagnosis_.apply(spell);
    next("HRG choice");
    chooseHrg(spell);
    next("Programme budgeting category");
    spellCategory_.applyToSpell(spell);

    next("Outcome");
    std::erase_if(spell.errors, reportedOnEpisodes);
    applyAgeAdmissionTypes(spell);
    if (!spellValid) markUngrouped(spell);
    if (!isUngrouped(spell)) {
        TextList codes = spell.arrayRef("SSC");
        spell.arrayRef("SpellSSC") = std::move(codes);
    }
    next("Trim point");
    trimpoints_.apply(spell, true);
    spell.success = !isUngrouped(spell);
}

}  // namespace casemix
