#include "criticalcare/ACCProcessor.h"

#include <iterator>
#include <optional>
#include <string_view>

#include "grouping/UngroupedHrg.h"
#include "rules/GroupingObserver.h"

namespace casemix {
namespace {

// The day counts in the order "ACCDays" holds them.
constexpr std::string_view kDayCounts[] = {"BCSD", "ACSD", "BRSD", "ARSD", "RSD", "NSD", "DSD", "LSD", "CCL2D", "CCL3D"};

}  // namespace

bool ACCProcessor::prepare(const ReferenceDatabase& database) {
    // Nothing of an earlier preparation survives: its tables may be gone.
    triggerStep_.reset();
    database_ = nullptr;
    setFieldLists({}, {}, {});

    auto validator = std::make_unique<EpisodeValidator>(database);
    validator->addRule("ACC_CCUF", false, "ACC_CCUF");
    validator->addRule("ACCDays", true, "BCSD");
    validator->addRule("ACCDays", true, "ACSD");
    // The counts that the consistency tests add up fall back to no days.
    validator->addRule("ACCDays", true, "0", "BRSD");
    validator->addRule("ACCDays", true, "0", "ARSD");
    validator->addRule("ACCDays", true, "RSD");
    validator->addRule("ACCDays", true, "NSD");
    validator->addRule("ACCDays", true, "DSD");
    validator->addRule("ACCDays", true, "LSD");
    validator->addRule("ACCDays", true, "0", "CCL2D");
    validator->addRule("ACCDays", true, "0", "CCL3D");
    validator_ = std::move(validator);

    if (!engine_.prepare(database)) return false;
    if (!triggerStep_.prepare(engine_, database)) return false;

    database_ = &database;
    setFieldLists({"ACC_CCUF", "BCSD", "ACSD", "BRSD", "ARSD", "RSD", "NSD", "DSD", "LSD", "CCL2D", "CCL3D",
                   "CC_Start_Date", "CC_Discharge_Date"},
                  {}, {"HRG", "Calc_CC_Days", "Flag"});
    return true;
}

void ACCProcessor::processPeriod(EpisodeRecord& episode) const {
    std::optional<ObservedStep> step;
    const auto next = [&](const char* name) {
        step.reset();
        step.emplace(episode, name);
    };
    next("Validation");
    if (validator_ != nullptr) validator_->validate(episode);
    next("Day counts");

    // Gathered after validation, so an invalid count that has a substitute
    // is gathered as the substitute; a count the episode lacks is not added.
    TextList& days = episode.arrayRef("ACCDays");
    days.reserve(days.size() + std::size(kDayCounts));
    for (const std::string_view name : kDayCounts) {
        const std::string* count = episode.findValue(name);
        days.push_back(count == nullptr ? std::string() : *count);
    }

    next("ACC trigger");
    triggerStep_.apply(episode);
    next("Critical care days");
    dayCountStep_.apply(episode);
    next("Outcome");

    // A mode that is not ready still measures the period but cannot group it.
    if (episode.errors.empty() && ready()) {
        episode.success = true;
    } else {
        episode.setValue("HRG", kUngroupedHrg);
        episode.success = false;
    }
}

bool ACCProcessor::process(SpellRecord& spell) const {
    bool allClean = true;
    for (EpisodeRecord& episode : spell.episodes) {
        processPeriod(episode);
        allClean = allClean && episode.success;
    }
    spell.success = allClean;
    return true;
}

}  // namespace casemix
