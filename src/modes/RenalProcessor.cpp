#include "modes/RenalProcessor.h"

#include "grouping/CodeCase.h"

namespace casemix {

bool RenalProcessor::prepare(const ReferenceDatabase& database) {
    // Without the modality triggers the mode answers as never prepared, also
    // after an earlier preparation whose tables have since been reloaded.
    modalities_ = nullptr;
    setFieldLists({}, {}, {});

    database_ = &database;
    auto validator = std::make_unique<EpisodeValidator>(database);
    validator->addRule("Age", false, "Age");
    validator->addRule("RenalMod", false, "RenalMod");
    validator->addRule("RenalSite", false, "RenalSite");
    validator->addRule("RenalAccess", true, "RenalAccess");
    validator->addRule("RenalBBV", true, "HCV");
    validator->addRule("RenalBBV", true, "HBV");
    validator->addRule("RenalBBV", true, "HIV");
    validator_ = std::move(validator);

    if (!engine_.prepare(database)) return false;
    modalities_ = database.findTriggerCodes("Renal", "RenalMod");
    if (modalities_ == nullptr) return false;

    setFieldLists({"RenalMod", "RenalSite", "RenalAccess", "HBV", "HCV", "HIV", "Age"}, {}, {"HRG"});
    return true;
}

bool RenalProcessor::checkRecord(EpisodeRecord& record) const {
    record.valueRef("RenalAccess");
    std::string& hbv = record.valueRef("HBV");
    std::string& hcv = record.valueRef("HCV");
    std::string& hiv = record.valueRef("HIV");
    for (std::string* marker : {&hbv, &hcv, &hiv}) upperCaseCode(*marker);
    const bool valid = validator_ != nullptr && validator_->validate(record);

    // References into a record stay valid while items are added to it, so
    // they read what a fresh read would.
    TextList& markers = record.arrayRef("RenalBBV");
    markers.reserve(markers.size() + 3);
    markers.push_back(hcv);
    markers.push_back(hbv);
    markers.push_back(hiv);
    return valid;
}

void RenalProcessor::groupByModality(EpisodeRecord& record) const {
    const std::string& modality = record.valueRef("RenalMod");
    auto groups = modalities_->find(modality);
    if (groups == modalities_->end()) return;
    TriggerMatch match;
    if (!engine_.matchTrigger(record, groups->second, false, match)) return;
    const TriggerEntry& outcome = *match.entry;
    if (!outcome.hrg.empty() && outcome.hrg.front() == 'U') {
        // An error outcome writes no HRG; only the renal error code is reported.
        if (outcome.errorCode == "UZ14") {
            record.success = false;
            record.addError(plainError("RenalMod", modality, UZ14, EpisodeSection));
        }
        return;
    }
    if (record.success) record.setValue("HRG", outcome.hrg);
}

bool RenalProcessor::process(SpellRecord& spell) const {
    spell.success = false;
    if (modalities_ == nullptr) {
        spell.addError(messageError("PLUGIN", "Renal Processor has not been initalised"));
        return false;
    }
    if (spell.episodes.empty()) return true;

    bool allGrouped = true;
    for (EpisodeRecord& record : spell.episodes) {
        record.success = checkRecord(record);
        groupByModality(record);
        if (!record.success) {
            record.setValue("HRG", "UZ01Z");
            allGrouped = false;
        }
    }
    spell.success = allGrouped;
    return true;
}

}  // namespace casemix
