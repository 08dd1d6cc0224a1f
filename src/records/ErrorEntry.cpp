#include "records/ErrorEntry.h"

#include <array>

#include "records/Numbers.h"

namespace casemix {
namespace {

constexpr std::array<const char*, 20> kMessages = {
    "",
    "Backwards compatibility",
    "is blank",
    "is invalid",
    "UZ01 - Invalid Primary Diagnosis",
    "UZ02 - Poorly Coded Primary Diagnosis",
    "is not unique in the spell",
    "Spell exceeds 87 episodes",
    "rises by more than expected in the spell",
    "falls in episodes in the spell",
    "is inconsistent in spell",
    "UZ05 - Invalid procedure for Casemix grouping purposes",
    "UZ06 - Poorly coded procedure for Casemix grouping purposes",
    "UZ14 - Renal (NRD) Error",
    "UZ11 - Neonatal Critical Care Error",
    "UZ21 - CCAC Inappropriate for NCC",
    "UZ13 - ACC grouping error",
    "UZ03 - Diagnosis Conflicts with Age",
    "UZ04 - Diagnosis Conflicts with Anatomical Site",
    "UZ15 - Burns primary diagnosis code of unspecified body region or with no subsequent total body "
    "surface area(TBSA) code",
};

constexpr std::array<const char*, 2> kSections = {"episode", "spell"};

}  // namespace

const char* errorMessage(int32_t code) {
    return code >= 0 && code < static_cast<int32_t>(kMessages.size()) ? kMessages[code] : "";
}

const char* sectionName(int32_t section) {
    return section >= 0 && section < static_cast<int32_t>(kSections.size()) ? kSections[section] : "";
}

ErrorEntry indexedError(std::string field, std::string value, int32_t index, int32_t code, int32_t section) {
    return ErrorEntry{std::move(field), std::move(value), formatInteger(index), code, section};
}

ErrorEntry plainError(std::string field, std::string value, int32_t code, int32_t section) {
    return ErrorEntry{std::move(field), std::move(value), std::string(), code, section};
}

ErrorEntry messageError(std::string subject, std::string message) {
    return ErrorEntry{std::move(subject), std::move(message), std::string(), BackwardsCompatibility, EpisodeSection};
}

}  // namespace casemix
