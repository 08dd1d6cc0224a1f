#include "apc/AgeAdmissionTypes.h"

#include "records/Numbers.h"

#include <cstdint>
#include <limits>
#include <string_view>

namespace casemix {
namespace {

constexpr int32_t kOldestChild = 18;

// The whole number a text begins with (after white space and a sign); false
// when it begins with none or the number is beyond the 32-bit range.
bool leadingInteger(std::string_view text, int64_t& value) {
    const LeadingNumber found = scanLeadingNumber(text);
    value = found.value;
    return found.digits && found.inRange;
}

const char* admissionType(const std::string& method, const std::string& patientClass) {
    if (method[0] != '1') return "NON";
    if (patientClass == "1") return "ELE";
    if (patientClass == "2") return "DAY";
    if (patientClass == "3" || patientClass == "4") return "REG";
    return nullptr;
}

}  // namespace

bool applyAgeAdmissionTypes(EpisodeRecord& record) {
    return applyAgeAdmissionTypes(record, record.findValue("PSSAge"), record.findValue("PSSCLASSPAT"),
                                  record.findValue("ADMIMETH"));
}

bool applyAgeAdmissionTypes(EpisodeRecord& record, const std::string* age, const std::string* patientClass,
                            const std::string* method) {
    if (age && !age->empty()) {
        int64_t years = 0;
        const bool numeric = leadingInteger(*age, years);
        record.setValue("AgeType", !numeric ? "" : years > kOldestChild ? "Adult" : "Child");
    }
    if (patientClass && !patientClass->empty() && method && !method->empty()) {
        const bool emergency = *patientClass == "1" && (*method)[0] == '2';
        if (const char* type = admissionType(*method, *patientClass)) record.setValue("AdmiType", type);
        record.setValue("AdmiTypeNE", emergency ? "EMR" : "");
    }
    return true;
}

}  // namespace casemix
