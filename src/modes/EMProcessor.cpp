#include "modes/EMProcessor.h"
#include "rules/GroupingObserver.h"

namespace casemix {
namespace {

// The code added to an empty side of the pair, so that an attendance with
// only treatments or only investigations still forms pairs.
constexpr const char* kNoInvestigation = "24";
constexpr const char* kNoTreatment = "99";
// The HRG of an attendance that could not be grouped.
constexpr const char* kUngrouped = "UZ01Z";
// The items that record the pair that gave the HRG.
constexpr const char* kPairInvestigation = "PINV";
constexpr const char* kPairTreatment = "PTRE";

// A pair as the trigger table keys it, for explanations.
std::string pairKey(const std::string& investigation, const std::string& treatment) {
    return "I " + investigation + "+T " + treatment;
}

// In the order in which checkAttendance passes the fields it has read.
constexpr EpisodeValidator::PlainRule kFieldRules[] = {
    {"Invest", true, "Invest"}, {"Treat", true, "Treat"}, {"Age", false, "Age"}, {"AEPatGroup", true, "AEPatGroup"}};

}  // namespace

bool EMProcessor::prepare(const ReferenceDatabase& database) {
    // A failed preparation leaves nothing of an earlier one behind: the
    // tables it pointed into have been reloaded.
    combinations_ = nullptr;
    pairs_ = EmPairTable();
    validator_.reset();
    setFieldLists({}, {}, {});

    const TriggerCodeMap* combinations = database.findTriggerCodes("EM", "Combination");
    if (combinations == nullptr) return false;
    if (!engine_.prepare(database)) return false;
    if (!patientGroup_.prepare(engine_, database)) return false;

    combinations_ = combinations;
    pairs_.build(*combinations);
    setFieldLists({"Age", "AEPatGroup", "Invest", "Treat"}, {}, {"HRG"});

    // Created last, so an attendance is only ever checked by a fully prepared mode.
    auto validator = std::make_unique<EpisodeValidator>(database);
    everyRuleAdded_ = validator->addRules(kFieldRules);
    validator_ = std::move(validator);
    return true;
}

bool EMProcessor::checkAttendance(EpisodeRecord& attendance, TextList& investigations, TextList& treatments) const {
    if (investigations.empty() && treatments.empty()) {
        attendance.addError(indexedError("Invest", "", 0, IsBlank, EpisodeSection));
        attendance.addError(indexedError("Treat", "", 0, IsBlank, EpisodeSection));
    } else if (investigations.empty()) {
        investigations.emplace_back(kNoInvestigation);
    } else if (treatments.empty()) {
        treatments.emplace_back(kNoTreatment);
    }
    if (validator_ == nullptr) return false;
    if (!everyRuleAdded_) return validator_->validate(attendance);
    const EpisodeValidator::ReadField fields[] = {{nullptr, &investigations}, {nullptr, &treatments}};
    return validator_->validate(attendance, fields);
}

void EMProcessor::groupByPairs(EpisodeRecord& attendance, const TextList& investigations,
                               const TextList& treatments, std::string& hrg) const {
    const std::string* bestInvestigation = nullptr;
    const std::string* bestTreatment = nullptr;
    // Whether the pair's match replaces the HRG held.
    GroupingObserver* const observer = attendance.observer;
    auto tryPair = [&](const EmPairTable::PairGroups& pair, const std::string& investigation,
                       const std::string& treatment) {
        // An explanation is told why each pair won or lost.
        const auto judge = [&](std::string_view verdict) {
            if (observer != nullptr) [[unlikely]]
                observer->candidateJudged(attendance, pairKey(investigation, treatment), verdict);
        };
        if (pair.groups == nullptr) {
            if (observer != nullptr) [[unlikely]] judge("no rule sets for the pair");
            return false;
        }
        // When no entry of the pair sorts before the HRG held, no match could replace it.
        if (!hrg.empty() && (pair.lowestHrg == nullptr || !(*pair.lowestHrg < hrg))) {
            if (observer != nullptr) [[unlikely]] judge("not tried: none of its HRGs sorts before " + hrg);
            return false;
        }
        TriggerMatch match;
        if (!engine_.matchTrigger(attendance, *pair.groups, false, match, observer)) {
            if (observer != nullptr) [[unlikely]] judge("no match");
            return false;
        }
        // std::string orders its bytes as unsigned values and a prefix
        // first; on a tie the pair tried first keeps the HRG.
        if (!hrg.empty() && !(match.entry->hrg < hrg)) {
            if (observer != nullptr) [[unlikely]] judge("lost: " + match.entry->hrg + " sorts after " + hrg);
            return false;
        }
        if (observer != nullptr) [[unlikely]]
            judge(hrg.empty() ? "chosen: " + match.entry->hrg + ", the first match"
                              : "chosen: " + match.entry->hrg + " sorts before " + hrg);
        hrg = match.entry->hrg;
        return true;
    };
    // Over a few pairs the plain search is the cheaper: finding the distinct
    // pairs costs more than trying the handful twice. Both give the same HRG.
    constexpr size_t kFewPairs = 64;
    const bool everyPair =
        everyPair_.value_or(investigations.size() * treatments.size() <= kFewPairs) || pairs_.rulesReadTheHrg();
    if (everyPair) {
        for (const std::string& investigation : investigations) {
            for (const std::string& treatment : treatments) {
                if (!tryPair(pairs_.find(investigation, treatment), investigation, treatment)) continue;
                bestInvestigation = &investigation;
                bestTreatment = &treatment;
            }
        }
    } else {
        // A pair met again matches as it did the first time, since its rules
        // read nothing the search changes, and so never replaces the HRG
        // that it gave or that beat it: each distinct pair is tried once, in
        // the order the search over every pair first meets it.
        std::vector<EmPairTable::AttendancePair> pairs;
        pairs_.pairsOf(investigations, treatments, pairs);
        for (const EmPairTable::AttendancePair& pair : pairs) {
            if (!tryPair(pair.groups, investigations[pair.investigation], treatments[pair.treatment])) continue;
            bestInvestigation = &investigations[pair.investigation];
            bestTreatment = &treatments[pair.treatment];
        }
    }
    // Rules read only catalogued items and the pair items are not
    // catalogued, so no rule sees them: they are written once, for the best pair.
    if (bestInvestigation != nullptr) {
        attendance.setValue(kPairInvestigation, *bestInvestigation);
        attendance.setValue(kPairTreatment, *bestTreatment);
    }
}

bool EMProcessor::process(SpellRecord& spell) const {
    if (spell.episodes.empty()) {
        spell.success = true;
        return true;
    }
    bool allGrouped = true;
    for (EpisodeRecord& attendance : spell.episodes) {
        // References into a record stay valid while items are added to it.
        TextList& investigations = attendance.arrayRef("Invest");
        TextList& treatments = attendance.arrayRef("Treat");
        bool ok = false;
        {
            const ObservedStep step(attendance, "Validation");
            ok = checkAttendance(attendance, investigations, treatments);
        }
        std::string& hrg = attendance.valueRef("HRG");
        if (ok && combinations_ != nullptr) {
            {
                const ObservedStep step(attendance, "EM pairs");
                groupByPairs(attendance, investigations, treatments, hrg);
            }
            const ObservedStep step(attendance, "EM patient group");
            patientGroup_.apply(attendance, hrg);
        }
        const ObservedStep step(attendance, "Outcome");
        // An unchecked attendance fails even when it brought an HRG of its own,
        // and one whose pair the tables send to the error HRG is not grouped.
        if (!ok || hrg.empty() || hrg == kUngrouped || !attendance.errors.empty()) {
            hrg = kUngrouped;
            allGrouped = false;
        } else {
            attendance.success = true;
        }
    }
    spell.success = allGrouped;
    return true;
}

}  // namespace casemix
