#include "criticalcare/PCCProcessor.h"
#include "grouping/UngroupedHrg.h"

#include <optional>
#include "rules/GroupingObserver.h"

#include "criticalcare/CriticalCareDates.h"
#include "criticalcare/DayItem.h"
#include "grouping/CodeCase.h"

namespace casemix {
namespace {

// The code "13" is honoured on this many days of a stay; later it is dropped.
constexpr int32_t kDaysHonouring13 = 7;
// Stands in for the activity of a day that recorded none.
constexpr const char* kNoActivity = "99";

// Keeps "13" while fewer than seven earlier days kept it, and gives a day
// with no activity left the stand-in code.
void normaliseActivities(TextList& codes, int32_t& daysWith13) {
    bool kept13 = false;
    size_t remaining = 0;
    for (std::string& code : codes) {
        if (code == "13") {
            if (daysWith13 < kDaysHonouring13)
                kept13 = true;
            else
                code.clear();  // positions stay stable
        }
        if (!code.empty()) ++remaining;
    }
    if (kept13) ++daysWith13;
    if (remaining == 0) codes.emplace_back(kNoActivity);
}

// The discharge method "4" stands on the discharge day only; every other
// day of the stay carries "9". All three items are read, present or not.
void normaliseDischargeMethod(EpisodeRecord& day, const PCCProcessor::DayItems& items) {
    std::string& method = heldValue(day, items.dischargeMethod, "DISMETH");
    const std::string& date = heldValue(day, items.dates.day, "CCDate");
    const std::string& dischargeDate = heldValue(day, items.dates.discharge, "DISDATE");
    if (method == "4" && date != dischargeDate) method = "9";
}

}  // namespace

bool PCCProcessor::prepare(const ReferenceDatabase& database) {
    // Nothing of an earlier preparation survives: its tables may be gone.
    hierarchy_.reset();
    database_ = nullptr;
    setFieldLists({}, {}, {});

    // The rules in the order checkDay gives their items.
    auto validator = std::make_unique<EpisodeValidator>(database);
    everyRule_ = validator->addRule("PCC_CCUF", false, "PCC_CCUF");
    everyRule_ &= validator->addRule("CCAC", true, "CCAC");
    everyRule_ &= validator->addRule("DISMETH", false, "DISMETH");
    everyRule_ &= validator->addRule("ICD", true, "Diagnosis");
    everyRule_ &= validator->addRule("OPCS", true, "Procedure");
    validator_ = std::move(validator);

    if (!engine_.prepare(database)) return false;
    if (!hierarchy_.prepare(engine_, database)) return false;

    database_ = &database;
    setFieldLists({"PROCODET", "CCDate", "DISDATE", "DISMETH", "PCC_CCUF", "CCAC", "Procedure", "Diagnosis"}, {},
                  {"HRG"});
    return true;
}

bool PCCProcessor::checkDay(EpisodeRecord& day, DayItems& items) const {
    if (validator_ == nullptr) return false;
    const bool datesValid = checkDayDates(day, items.dates);
    // Codes are validated and grouped in upper case, and kept so.
    TextList& diagnoses = day.arrayRef("Diagnosis");
    TextList& procedures = day.arrayRef("Procedure");
    upperCaseCodes(diagnoses);
    upperCaseCodes(procedures);
    items.activities = day.findArray("CCAC");
    items.dischargeMethod = day.findValue("DISMETH");
    // Without every rule the positions of the rules do not match the items.
    const EpisodeValidator::ReadField fields[] = {{day.findValue("PCC_CCUF"), nullptr},
                                                  {nullptr, items.activities},
                                                  {items.dischargeMethod, nullptr},
                                                  {nullptr, &diagnoses},
                                                  {nullptr, &procedures}};
    const bool fieldsValid = everyRule_ ? validator_->validate(day, fields) : validator_->validate(day);
    return datesValid && fieldsValid;
}

void PCCProcessor::processDay(EpisodeRecord& day, StayCounters& counters) const {
    std::optional<ObservedStep> step;
    const auto next = [&](const char* name) {
        step.reset();
        step.emplace(day, name);
    };
    DayItems items;
    next("Validation");
    const bool ok = checkDay(day, items);
    next("Activities");
    // Validation never adds the activity list: a day without one gets it now.
    TextList& codes = items.activities != nullptr ? *items.activities : day.arrayRef("CCAC");
    normaliseActivities(codes, counters.daysWith13);
    normaliseDischargeMethod(day, items);
    next("PCC hierarchy");
    // A day with faults is not grouped and leaves the runs as they are.
    if (ok) hierarchy_.groupDay(day, codes, counters.run52, counters.run53);
    next("Outcome");
    // A mode that is not ready still normalises the day but cannot group it.
    if (day.errors.empty() && ready()) {
        day.success = true;
    } else {
        day.setValue("HRG", kUngroupedHrg);
        day.success = false;
    }
}

bool PCCProcessor::process(SpellRecord& spell) const {
    StayCounters counters;
    bool allClean = true;
    // Days are taken in the order given, not sorted by date.
    for (EpisodeRecord& day : spell.episodes) {
        processDay(day, counters);
        allClean = allClean && day.success;
    }
    spell.success = allClean;
    return true;
}

}  // namespace casemix
