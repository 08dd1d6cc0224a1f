#include "apc/TrimpointComponent.h"
#include "rules/GroupingObserver.h"

#include <string_view>

#include "records/Numbers.h"

namespace casemix {
namespace {

// Admission methods of a planned admission. The test is a plain substring
// test of the method within this text, as the tables' design has it: "11",
// "12" and "13" count as planned, and so does any other non-empty text found
// in it, such as "1", "3" or "11,12"; "21" and "14" do not.
constexpr std::string_view kPlannedAdmissionMethods = ",11,12,13,";

bool isPlannedAdmission(const std::string& method) {
    return !method.empty() && kPlannedAdmissionMethods.find(method) != std::string_view::npos;
}

}  // namespace

bool TrimpointComponent::apply(EpisodeRecord& record, bool spellForm, const std::string* duration,
                               const std::string* admissionMethod) const {
    if (!trimpoints_) return false;
    const TrimpointRecord* row = trimpoints_->lookup(record.valueRef("HRG"));
    if (row == nullptr) return true;
    const TrimpointRecord& trimpoint = *row;
    if (record.observer != nullptr) [[unlikely]] record.observer->trimpointUsed(record, trimpoint);

    int32_t limit = trimpoint.episode;
    if (spellForm) {
        const std::string& method = admissionMethod != nullptr ? *admissionMethod : record.valueRef("ADMIMETH");
        limit = isPlannedAdmission(method) ? trimpoint.spellPlanned : trimpoint.spellOther;
    }

    if (duration == nullptr) duration = record.findValue("EpiDur");
    int64_t days = duration && !duration->empty() ? leadingWholeNumber(*duration) : 0;
    int64_t excess = days - limit;
    if (excess < 0) excess = 0;

    record.setValue(spellForm ? "SpellTrimpoint" : "Trimpoint", formatInteger(limit));
    record.setValue(spellForm ? "SpellExcessBeddays" : "ExcessBeddays", formatInteger(clamp32(excess)));
    return true;
}

}  // namespace casemix
