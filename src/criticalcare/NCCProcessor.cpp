#include "criticalcare/NCCProcessor.h"
#include "grouping/UngroupedHrg.h"

#include <optional>
#include "rules/GroupingObserver.h"

#include "criticalcare/CriticalCareDates.h"
#include "criticalcare/DayItem.h"
#include "criticalcare/NccWeightBand.h"
#include "records/Numbers.h"

namespace casemix {
namespace {

// Derived activity codes, appended in this order.
constexpr const char* kNoActivity = "99";
constexpr const char* kPreterm = "09";
constexpr const char* kDischargeActivity = "01";

// Adds the activity codes that the day's circumstances imply. Every item
// named here is read (and so added when absent) before any is tested.
void addDerivedActivities(EpisodeRecord& day, const NCCProcessor::DayItems& items) {
    const std::string& unitFunction = heldValue(day, items.unitFunction, "NCC_CCUF");
    const int32_t age = leadingWholeNumber(heldValue(day, items.age, "Age_days"));
    const int32_t gestation = leadingWholeNumber(heldValue(day, items.gestation, "GestLen"));
    const std::string& band = heldValue(day, items.band, "PerWtBand");
    const std::string& date = heldValue(day, items.dates.day, "CCDate");
    const std::string& dischargeDate = heldValue(day, items.dates.discharge, "DISDATE");
    const std::string& dischargeMethod = heldValue(day, items.dischargeMethod, "DISMETH");
    TextList& codes = *items.activities;

    const bool unit13 = unitFunction == "13";
    const bool wasEmpty = codes.empty();
    const bool preterm = gestation < 34 || (gestation == 34 && age < 8) || (gestation == 35 && age < 3) ||
                         (age < 3 && band == "0001_2000");
    bool has03 = false;
    for (const std::string& code : codes) has03 = has03 || code == "03";
    const bool dischargeActivity = (date == dischargeDate && dischargeMethod == "4") || (unit13 && has03);

    if (wasEmpty) codes.emplace_back(kNoActivity);
    if (preterm) codes.emplace_back(kPreterm);
    if (dischargeActivity) codes.emplace_back(kDischargeActivity);
}

}  // namespace

bool NCCProcessor::prepare(const ReferenceDatabase& database) {
    // Nothing of an earlier preparation survives: its tables may be gone.
    hierarchy_.reset();
    database_ = nullptr;
    setFieldLists({}, {}, {});

    // The rules in the order checkDay gives their items.
    auto validator = std::make_unique<EpisodeValidator>(database);
    everyRule_ = validator->addRule("DISMETH", false, "DISMETH");
    everyRule_ &= validator->addRule("Age_days", false, "0", "Age_days");
    everyRule_ &= validator->addRule("CCAC", true, "CCAC");
    everyRule_ &= validator->addRule("NCC_CCUF", false, "NCC_CCUF");
    // The host sees a fault of the derived band as a fault of the weight it gave.
    everyRule_ &= validator->addRule("PerWtBand", false, "", "PerWt", "PerWtBand");
    everyRule_ &= validator->addRule("GestLen", false, "0", "GestLen");
    validator_ = std::move(validator);

    if (!engine_.prepare(database)) return false;
    if (!hierarchy_.prepare(engine_, database)) return false;

    database_ = &database;
    setFieldLists({"PROCODET", "CCDate", "DISDATE", "NCC_CCUF", "Age_days", "DISMETH", "GestLen", "PerWt", "CCAC"},
                  {}, {"HRG"});
    return true;
}

bool NCCProcessor::checkDay(EpisodeRecord& day, DayItems& items) const {
    if (validator_ == nullptr) return false;
    const bool datesValid = checkDayDates(day, items.dates);
    items.dischargeMethod = day.findValue("DISMETH");
    items.age = day.findValue("Age_days");
    items.unitFunction = day.findValue("NCC_CCUF");
    items.gestation = day.findValue("GestLen");
    // Without every rule the positions of the rules do not match the items.
    const EpisodeValidator::ReadField fields[] = {
        {items.dischargeMethod, nullptr}, {items.age, nullptr},  {nullptr, items.activities},
        {items.unitFunction, nullptr},    {items.band, nullptr}, {items.gestation, nullptr}};
    const bool fieldsValid = everyRule_ ? validator_->validate(day, fields) : validator_->validate(day);
    return datesValid && fieldsValid;
}

void NCCProcessor::processDay(EpisodeRecord& day) const {
    std::optional<ObservedStep> step;
    const auto next = [&](const char* name) {
        step.reset();
        step.emplace(day, name);
    };
    DayItems items;
    next("Weight band");
    items.band = deriveWeightBand(day);
    items.activities = &day.arrayRef("CCAC");
    next("Validation");
    if (checkDay(day, items)) {
        next("Activities");
        addDerivedActivities(day, items);
        next("NCC hierarchy");
        hierarchy_.groupDay(day, *items.activities);
    }
    next("Outcome");
    // A mode that is not ready still derives the band but cannot group the day.
    if (day.errors.empty() && ready()) {
        day.success = true;
    } else {
        day.setValue("HRG", kUngroupedHrg);
        day.setValue("GroupingMethodFlag", "U");
    }
}

bool NCCProcessor::process(SpellRecord& spell) const {
    for (EpisodeRecord& day : spell.episodes) processDay(day);
    // The days' faults are theirs; the stay fails only on faults of its own,
    // or when the mode cannot group at all.
    spell.success = spell.errors.empty() && ready();
    return true;
}

}  // namespace casemix
