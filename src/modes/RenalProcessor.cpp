#include "modes/RenalProcessor.h"
#include "rules/GroupingObserver.h"

#include "grouping/CodeCase.h"

namespace casemix {

namespace {

// In the order in which checkRecord passes the fields it has read.
constexpr EpisodeValidator::PlainRule kFieldRules[] = {{"Age", false, "Age"},
                                                       {"RenalMod", false, "RenalMod"},
                                                       {"RenalSite", false, "RenalSite"},
                                                       {"RenalAccess", true, "RenalAccess"},
                                                       {"RenalBBV", true, "HCV"},
                                                       {"RenalBBV", true, "HBV"},
                                                       {"RenalBBV", true, "HIV"}};

}  // namespace

bool RenalProcessor::prepare(const ReferenceDatabase& database) {
    // Without the modality triggers the mode answers as never prepared, also
    // after an earlier preparation whose tables have since been reloaded.
    modalities_ = nullptr;
    setFieldLists({}, {}, {});

    database_ = &database;
    auto validator = std::make_unique<EpisodeValidator>(database);
    everyRuleAdded_ = validator->addRules(kFieldRules);
    validator_ = std::move(validator);

    if (!engine_.prepare(database)) return false;
    modalities_ = database.findTriggerCodes("Renal", "RenalMod");
    if (modalities_ == nullptr) return false;

    setFieldLists({"RenalMod", "RenalSite", "RenalAccess", "HBV", "HCV", "HIV", "Age"}, {}, {"HRG"});
    return true;
}

bool RenalProcessor::checkRecord(EpisodeRecord& record, std::string*& modality) const {
    std::string& access = record.valueRef("RenalAccess");
    std::string& hbv = record.valueRef("HBV");
    std::string& hcv = record.valueRef("HCV");
    std::string& hiv = record.valueRef("HIV");
    for (std::string* marker : {&hbv, &hcv, &hiv}) upperCaseCode(*marker);
    bool valid = false;
    if (everyRuleAdded_) {
        // The check adds a missing age, modality or site blank, so reading
        // them here first changes nothing and spares it reading them again.
        std::string& age = record.valueRef("Age");
        modality = &record.valueRef("RenalMod");
        std::string& site = record.valueRef("RenalSite");
        const EpisodeValidator::ReadField fields[] = {{&age}, {modality}, {&site}, {&access}, {&hcv}, {&hbv}, {&hiv}};
        valid = validator_->validate(record, fields);
    } else {
        valid = validator_ != nullptr && validator_->validate(record);
    }

    // References into a record stay valid while items are added to it, so
    // they read what a fresh read would.
    TextList& markers = record.arrayRef("RenalBBV");
    markers.reserve(markers.size() + 3);
    markers.push_back(hcv);
    markers.push_back(hbv);
    markers.push_back(hiv);
    return valid;
}

void RenalProcessor::groupByModality(EpisodeRecord& record, const std::string& modality) const {
    const TriggerCandidates triggers = modalities_->candidates(modality);
    TriggerMatch match;
    if (!engine_.matchTrigger(record, triggers, false, match, record.observer)) return;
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
        std::string* modality = nullptr;
        {
            const ObservedStep step(record, "Validation");
            record.success = checkRecord(record, modality);
        }
        const ObservedStep step(record, "Modality");
        if (modality == nullptr) modality = &record.valueRef("RenalMod");
        groupByModality(record, *modality);
        if (!record.success) {
            record.setValue("HRG", "UZ01Z");
            allGrouped = false;
        }
    }
    spell.success = allGrouped;
    return true;
}

}  // namespace casemix
