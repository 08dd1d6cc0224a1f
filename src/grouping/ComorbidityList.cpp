#include "grouping/ComorbidityList.h"

#include <string_view>

namespace casemix {
namespace {

bool leftOutOfList(std::string_view primary, std::string_view diagnosis) {
    if (diagnosis.size() < 4 || primary.size() < 3) return false;
    if (diagnosis.substr(0, 3) != primary.substr(0, 3)) return false;
    return diagnosis[3] == '9' || diagnosis.substr(3) == primary.substr(3);
}

}  // namespace

bool ComorbidityList::apply(EpisodeRecord& record, const TextList& diagnoses) const {
    TextList& comorbidities = record.arrayRef("DiagnosisCC");
    if (diagnoses.empty()) return true;
    const std::string& primary = diagnoses.front();
    comorbidities.reserve(comorbidities.size() + diagnoses.size());
    comorbidities.push_back(primary);
    for (size_t i = 1; i < diagnoses.size(); ++i) {
        if (!leftOutOfList(primary, diagnoses[i])) comorbidities.push_back(diagnoses[i]);
    }
    return true;
}

}  // namespace casemix
